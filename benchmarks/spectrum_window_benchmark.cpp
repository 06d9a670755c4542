// The spectrum window timed in-process (under Wine, as its tests run): a
// survey opened to the first complete paint of the window, that time's two
// parts (reading and analysing the file and filling the lists, then painting
// every control), the program started on the survey to its first complete
// paint, and one frame while panning and zooming: the mouse message, the
// plot and the status bar painted again. The window is shown at its first
// size on the demonstration data beside the program.
// Usage: spectrum_window_benchmark SURVEY [RUNS]   (prints "name milliseconds [notes]")
#include <windows.h>
#include <commctrl.h>

#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "plot.h"
#include "spectra_resource.h"
#include "spectra_state.h"
#include "spectra_window.h"

namespace
{

double Milliseconds(LARGE_INTEGER start, LARGE_INTEGER end)
{
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return 1000.0 * (double)(end.QuadPart - start.QuadPart) / (double)frequency.QuadPart;
}

// The median and the slowest, and the 95th percentile of many.
struct Figures {
    double median, slowest, p95;
};

Figures Summarise(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    size_t n = times.size();
    double median = n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
    return Figures{median, times.back(), times[(n * 95 + 99) / 100 - 1]};
}

// Times prepare-then-act runs: one warm-up, then runs.
template <typename Prepare, typename Act> Figures Time(int runs, Prepare prepare, Act act)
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
    return Summarise(times);
}

void Print(const char* name, const Figures& figures, const std::string& notes)
{
    printf("%s %.2f max=%.2f p95=%.2f %s\n", name, figures.median, figures.slowest, figures.p95,
           notes.c_str());
}

// Every control painted now, as the first paint after a change paints them.
void PaintEverything(HWND window)
{
    RedrawWindow(window, NULL, NULL,
                 RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW | RDW_ALLCHILDREN);
}

// What is waiting is painted: the plot and the status bar after a move.
void PaintWhatChanged(HWND window)
{
    RedrawWindow(window, NULL, NULL, RDW_UPDATENOW | RDW_ALLCHILDREN);
}

void Pump()
{
    MSG message;
    while (PeekMessageA(&message, NULL, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

std::string DataPath()
{
    char path[MAX_PATH * 3] = "";
    GetModuleFileNameA(NULL, path, sizeof path);
    std::string folder = path;
    return folder.substr(0, folder.find_last_of("\\/") + 1) + "Vantelix.bin";
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: spectrum_window_benchmark SURVEY [RUNS]\n");
        return 2;
    }
    const char* survey = argv[1];
    int runs = argc > 2 ? atoi(argv[2]) : 15;
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_WIN95_CLASSES | ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);
    std::string data = DataPath();
    const char* paths[] = {data.c_str()};
    SpectraStart empty = {paths, 1, NULL, FALSE};
    HINSTANCE instance = GetModuleHandleA(NULL);

    // The program's start on a survey: the window made, the file opened, all painted.
    HWND window = NULL;
    SpectraStart withFile = {paths, 1, survey, FALSE};
    Figures start = Time(
        runs,
        [&] {
            if (window != NULL)
                DestroyWindow(window);
            Pump();
        },
        [&] {
            window = CreateSpectraWindow(instance, &withFile, SW_SHOWNORMAL);
            PaintWhatChanged(window);
        });
    DestroyWindow(window);
    Pump();

    window = CreateSpectraWindow(instance, &empty, SW_SHOWNORMAL);
    if (window == NULL || !OpenSpectrumFile(window, survey)) {
        fprintf(stderr, "spectrum_window_benchmark: the window or %s could not be opened\n",
                survey);
        return 1;
    }
    Pump();
    SpectraState* state = GetSpectraState(window);
    const SpectrumBlock& block = state->blocks[state->chosen];
    HWND plot = GetDlgItem(window, IDC_SPECTRA_PLOT);
    RECT client;
    GetClientRect(plot, &client);
    char notes[160];
    snprintf(notes, sizeof notes, "points=%zu peaks=%zu plot=%ldx%ld", block.binding.size(),
             state->peaks.size(), client.right, client.bottom);

    // Opening invalidates all it changed; the first paint paints that.
    Figures open = Time(
        runs, [] {},
        [&] {
            OpenSpectrumFile(window, survey);
            PaintWhatChanged(window);
        });
    Figures read = Time(
        runs, [&] { PaintWhatChanged(window); }, [&] { OpenSpectrumFile(window, survey); });
    Figures paint = Time(
        runs, [&] { OpenSpectrumFile(window, survey); }, [&] { PaintWhatChanged(window); });
    Figures repaint = Time(
        runs, [] {}, [&] { PaintEverything(window); });
    Print("start_to_first_paint", start, notes);
    Print("open_to_first_paint", open, "(goal: under 100 ms)");
    Print("phase_read_analyse_fill", read, "");
    Print("phase_first_paint", paint, "");
    Print("repaint_whole_window", repaint, "");
    // The science alone, as the window calls it.
    Figures science = Time(
        runs, [] {},
        [&] {
            char* bytes = NULL;
            size_t size = 0;
            const char* reason = NULL;
            std::vector<SpectrumBlock> blocks;
            SpectrumProblem problem = {0, ""};
            if (ReadWholeFile(survey, TOOL_MAX_SPECTRUM_BYTES, &bytes, &size, &reason) &&
                ReadSpectrum(bytes, size, SpectrumReadOptions{false, 0, 0}, &blocks, &problem)) {
                SurveyAnalysis analysis;
                AnalyseBlock(GetSpectraSettings(), blocks[WidestSpectrumBlock(blocks)], &analysis);
            }
            free(bytes);
        });
    Print("phase_read_and_analyse", science, "(the library alone)");
    // Each control painted alone: the plot is ours, the rest the system's.
    const struct {
        int id;
        const char* name;
    } CONTROLS[] = {
        {IDC_SPECTRA_PLOT, "paint_alone_plot"},
        {IDC_SPECTRA_PEAKS, "paint_alone_peaks_list"},
        {IDC_SPECTRA_RECORDS, "paint_alone_records_list"},
        {IDC_SPECTRA_ELEMENTS, "paint_alone_elements_list"},
        {IDC_SPECTRA_BLOCKS, "paint_alone_block_chooser"},
        {IDC_SPECTRA_STATUS, "paint_alone_status_bar"},
    };
    for (const auto& control : CONTROLS) {
        HWND child = GetDlgItem(window, control.id);
        Print(control.name,
              Time(
                  runs, [] {},
                  [&] {
                      RedrawWindow(child, NULL, NULL,
                                   RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
                  }),
              "");
    }
    // Each open made the blocks again.
    state = GetSpectraState(window);
    const SpectrumBlock& shown = state->blocks[state->chosen];
    double low = shown.binding.back(), high = shown.binding.front();

    // Selecting each peak in turn, its records listed.
    int peak = 0;
    Figures select = Time(
        runs * 2, [] {},
        [&] {
            SelectPeakRow(window, peak++ % (int)state->peaks.size());
            PaintWhatChanged(window);
        });
    Print("select_peak", select, "");

    // Panning a quarter of the block, 4 pixels a frame, back and forth.
    double quarter[2] = {low + 0.375 * (high - low), low + 0.625 * (high - low)};
    std::sort(quarter, quarter + 2);
    SendMessageA(plot, PLM_SETRANGE, 0, (LPARAM)quarter);
    PaintEverything(window);
    int x = client.right / 2, y = client.bottom * 3 / 4;
    SendMessageA(plot, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    int step = 0;
    Figures pan = Time(
        runs * 8, [] {},
        [&] {
            int offset = 4 * (step % 80 < 40 ? step % 40 : 40 - step % 40);
            step++;
            SendMessageA(plot, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x + offset, y));
            PaintWhatChanged(window);
        });
    SendMessageA(plot, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    Print("pan_redraw", pan, "(goal: under 16 ms)");

    POINT at = {x, y};
    ClientToScreen(plot, &at);
    int turn = 0;
    Figures zoom = Time(
        runs * 4, [] {},
        [&] {
            short delta = (short)(turn++ % 8 < 4 ? WHEEL_DELTA : -WHEEL_DELTA);
            SendMessageA(plot, WM_MOUSEWHEEL, MAKEWPARAM(0, (WORD)delta), MAKELPARAM(at.x, at.y));
            PaintWhatChanged(window);
        });
    Print("wheel_zoom_redraw", zoom, "");

    SendMessageA(plot, PLM_SHOWWHOLE, 0, 0);
    Figures whole = Time(
        runs, [] {},
        [&] {
            InvalidateRect(plot, NULL, FALSE);
            UpdateWindow(plot);
        });
    Print("plot_paint_whole_block", whole, "");
    DestroyWindow(window);
    Pump();
    return 0;
}
