// The Windows dialog timed in-process on a generated table: start-up, the
// line list of the most frequent element, a typical Find, a Find of every
// record, a sort of every row by formula, and Show this.
// Usage: ui_benchmark TABLE.bin [RUNS]   (prints "name milliseconds" lines)
#include <windows.h>
#include <commctrl.h>

#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "controls.h"
#include "database.h"
#include "dialog_harness.h"
#include "main_dialog.h"
#include "resource.h"

namespace
{

double Milliseconds(LARGE_INTEGER start, LARGE_INTEGER end)
{
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return 1000.0 * (double)(end.QuadPart - start.QuadPart) / (double)frequency.QuadPart;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

HWND CreateMainDialog()
{
    return CreateDialogParamA(GetModuleHandleA(NULL), MAKEINTRESOURCEA(IDD_MAIN), NULL,
                              MainDialogProc, 0);
}

// Times prepare-then-act runs: one warm-up, then the median of runs.
template <typename Prepare, typename Act> double TimeMedian(int runs, Prepare prepare, Act act)
{
    std::vector<double> times;
    for (int run = 0; run <= runs; run++) {
        prepare();
        LARGE_INTEGER start, end;
        QueryPerformanceCounter(&start);
        act();
        QueryPerformanceCounter(&end);
        if (run > 0)
            times.push_back(Milliseconds(start, end));
    }
    return Median(times);
}

int CountByElement(const EnergyRecord* record, void* context)
{
    (*(std::map<unsigned, size_t>*)context)[RecordElementKey(record)]++;
    return 1;
}

std::string MostFrequentElement(const char* path)
{
    Database db;
    OpenDatabase(path, &db);
    std::map<unsigned, size_t> counts;
    WalkRecords(&db, CountByElement, &counts);
    CloseDatabase(&db);
    unsigned best = 0;
    for (const auto& entry : counts)
        if (best == 0 || entry.second > counts[best])
            best = entry.first;
    std::string symbol(1, (char)(best & 0xFF));
    if (best >> 8)
        symbol += (char)(best >> 8);
    return symbol;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || !CopyFileA(argv[1], "Vantelix.bin", FALSE)) {
        fprintf(stderr, "usage: ui_benchmark TABLE.bin [RUNS]\n");
        return 2;
    }
    int runs = argc > 2 ? atoi(argv[2]) : 5;
    InitCommonControls();
    std::string element = MostFrequentElement("Vantelix.bin");

    HWND dialog = NULL;
    double startup = TimeMedian(
        runs,
        [&] {
            if (dialog)
                CloseDialog(dialog);
        },
        [&] { dialog = CreateMainDialog(); });
    printf("startup %.2f\n", startup);

    double choose = TimeMedian(
        runs, [&] { ChooseElement(dialog, ""); }, [&] { ChooseElement(dialog, element.c_str()); });
    printf("choose_element %.2f\n", choose);
    ChooseElement(dialog, "");

    double typical = TimeMedian(
        runs, [] {}, [&] { SearchEnergy(dialog, "284.8", "0.5"); });
    printf("find_typical %.2f rows=%d\n", typical,
           (int)SendDlgItemMessageA(dialog, IDC_RESULTS, LVM_GETITEMCOUNT, 0, 0));

    double every = TimeMedian(
        runs, [] {}, [&] { SearchEnergy(dialog, "0", "9999999.99"); });
    printf("find_all %.2f rows=%d\n", every,
           (int)SendDlgItemMessageA(dialog, IDC_RESULTS, LVM_GETITEMCOUNT, 0, 0));

    double sort = TimeMedian(
        runs, [] {}, [&] { ClickHeader(dialog, 2); });
    printf("sort_formula %.2f\n", sort);

    // Phases of the full Find: emptying a full list, then filling it.
    HWND results = GetDlgItem(dialog, IDC_RESULTS);
    double clear = TimeMedian(
        runs, [&] { SearchEnergy(dialog, "0", "9999999.99"); },
        [&] {
            RefillControl(results, REFILL_BEGIN);
            RefillControl(results, 0);
        });
    printf("phase_clear_all %.2f\n", clear);
    // For comparison: the same list emptied by LVM_DELETEALLITEMS alone.
    double deleteAll = TimeMedian(
        runs, [&] { SearchEnergy(dialog, "0", "9999999.99"); },
        [&] {
            SendMessageA(results, WM_SETREDRAW, FALSE, 0);
            SendMessageA(results, LVM_DELETEALLITEMS, 0, 0);
            RefillControl(results, 0);
        });
    printf("phase_delete_all_items_only %.2f\n", deleteAll);
    double fill = TimeMedian(
        runs, [&] { SearchEnergy(dialog, "5000", "0"); },
        [&] { SearchEnergy(dialog, "0", "9999999.99"); });
    printf("phase_fill_all %.2f\n", fill);

    ChooseElement(dialog, element.c_str());
    double showThis = TimeMedian(
        runs, [] {}, [&] { ClickButton(dialog, IDC_SHOW_THIS); });
    printf("show_this %.2f rows=%d element=%s\n", showThis,
           (int)SendDlgItemMessageA(dialog, IDC_RESULTS, LVM_GETITEMCOUNT, 0, 0), element.c_str());
    CloseDialog(dialog);
    DeleteFileA("Vantelix.bin");
    return 0;
}
