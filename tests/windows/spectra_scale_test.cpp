// The window at the display's scale. These cases run at 96 DPI with the other
// tests, and again in Wine prefixes set to 96, 144 and 192 DPI
// (scripts/wine-dpi-test.sh names the DPI in VANTELIX_TEST_DPI): every
// control inside the window and none over another, every label's text whole,
// the lists' columns and the status bar's parts wide enough, the plot's
// labels apart, at the window's first size and at its smallest; and a change
// of scale while the window is open, sent as Windows sends it.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <stdlib.h>

#include <string>
#include <vector>

#include "dpi.h"
#include "plot.h"
#include "spectra_harness.h"
#include "spectra_resource.h"

namespace
{

const char SURVEY[] = "mgfe2o4-spent-survey.vms";

// Column widths at 96 DPI, as the window's tables give them.
const struct {
    int id;
    std::vector<int> widths;
} COLUMNS[] = {
    {IDC_SPECTRA_ELEMENTS, {60, 70}},
    {IDC_SPECTRA_PEAKS, {70, 60, 70, 480}},
    {IDC_SPECTRA_RECORDS, {50, 80, 199, 70, 60}},
};

UINT ExpectedDpi()
{
    char value[16] = "";
    DWORD length = GetEnvironmentVariableA("VANTELIX_TEST_DPI", value, sizeof value);
    return length > 0 && length < sizeof value ? (UINT)atoi(value) : 0;
}

SIZE TextSize(HWND window, HFONT font, const std::wstring& text)
{
    HDC dc = GetDC(window);
    HGDIOBJ previous = SelectObject(dc, font);
    SIZE size = {0, 0};
    GetTextExtentPoint32W(dc, text.c_str(), (int)text.size(), &size);
    SelectObject(dc, previous);
    ReleaseDC(window, dc);
    return size;
}

int FontHeight(HWND window, HFONT font)
{
    HDC dc = GetDC(window);
    HGDIOBJ previous = SelectObject(dc, font);
    TEXTMETRICW metrics = {};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, previous);
    ReleaseDC(window, dc);
    return metrics.tmHeight;
}

RECT RectIn(HWND window, HWND child)
{
    RECT rect;
    GetWindowRect(child, &rect);
    MapWindowPoints(NULL, window, (POINT*)&rect, 2);
    return rect;
}

// A static's text as it shows: without the '&' of its mnemonic.
std::wstring ShownText(HWND control)
{
    wchar_t text[512] = L"";
    GetWindowTextW(control, text, 512);
    std::wstring shown;
    for (const wchar_t* c = text; *c != 0; c++)
        if (*c != L'&')
            shown += *c;
    return shown;
}

void ExpectWhole(HWND window, UINT dpi)
{
    RECT client;
    GetClientRect(window, &client);
    std::vector<HWND> children;
    for (HWND child = FindWindowExA(window, NULL, NULL, NULL); child != NULL;
         child = FindWindowExA(window, child, NULL, NULL))
        children.push_back(child);
    ASSERT_EQ(children.size(), 10u);
    HFONT font = (HFONT)SendMessageA(children[0], WM_GETFONT, 0, 0);
    int height = FontHeight(window, font);
    HFONT standard = CreateMessageFont(96);
    // The text grows with the scale.
    EXPECT_GE(height, MulDiv(FontHeight(window, standard), dpi, 96) - 2);
    DeleteObject(standard);
    for (size_t i = 0; i < children.size(); i++) {
        HWND child = children[i];
        char type[32] = "";
        GetClassNameA(child, type, sizeof type);
        SCOPED_TRACE(std::string(type) + " " + std::to_string(GetDlgCtrlID(child)));
        RECT rect = RectIn(window, child);
        EXPECT_GE(rect.left, 0);
        EXPECT_GE(rect.top, 0);
        EXPECT_LE(rect.right, client.right);
        EXPECT_LE(rect.bottom, client.bottom);
        for (size_t j = i + 1; j < children.size(); j++) {
            RECT other = RectIn(window, children[j]), overlap;
            EXPECT_FALSE(IntersectRect(&overlap, &rect, &other))
                << "over " << GetDlgCtrlID(children[j]);
        }
        if (strcmp(type, "Static") == 0) {
            SIZE text = TextSize(child, font, ShownText(child));
            EXPECT_LE(text.cx, rect.right - rect.left);
            EXPECT_LE(text.cy, rect.bottom - rect.top);
        }
    }
    for (const auto& list : COLUMNS) {
        HWND control = GetDlgItem(window, list.id);
        HWND header = (HWND)SendMessageA(control, LVM_GETHEADER, 0, 0);
        for (size_t c = 0; c < list.widths.size(); c++) {
            SCOPED_TRACE(std::to_string(list.id) + " column " + std::to_string(c));
            wchar_t title[64] = L"";
            HDITEMW item = {};
            item.mask = HDI_TEXT;
            item.pszText = title;
            item.cchTextMax = 64;
            SendMessageW(header, HDM_GETITEMW, c, (LPARAM)&item);
            int width = (int)SendMessageA(control, LVM_GETCOLUMNWIDTH, c, 0);
            EXPECT_GE(width, MulDiv(list.widths[c], dpi, 96));
            EXPECT_GE(width,
                      TextSize(header, font, title).cx + 6 * GetMetricForDpi(SM_CXEDGE, dpi));
        }
    }
    // The status bar's parts hold their texts.
    HWND status = GetDlgItem(window, IDC_SPECTRA_STATUS);
    for (int part = 0; part < 2; part++) {
        wchar_t text[256] = L"";
        SendMessageW(status, SB_GETTEXTW, part, (LPARAM)text);
        RECT box;
        SendMessageA(status, SB_GETRECT, part, (LPARAM)&box);
        EXPECT_LE(TextSize(status, font, text).cx, box.right - box.left) << part;
    }
    // The plot's labels stand apart inside it.
    HWND plot = GetDlgItem(window, IDC_SPECTRA_PLOT);
    PlotLabelBox labels[128];
    int count = (int)SendMessageA(plot, PLM_GETLABELS, 128, (LPARAM)labels);
    EXPECT_GT(count, 0);
    RECT area;
    GetClientRect(plot, &area);
    for (int i = 0; i < count && i < 128; i++) {
        RECT inside, overlap;
        IntersectRect(&inside, &labels[i].box, &area);
        EXPECT_TRUE(EqualRect(&inside, &labels[i].box)) << i;
        if (i > 0) {
            EXPECT_FALSE(IntersectRect(&overlap, &labels[i].box, &labels[i - 1].box)) << i;
        }
    }
}

// The window as a user leaves it: a peak with records selected, so that the
// records' label has its longest text, and the pointer over the plot.
HWND StartWithAPeakSelected()
{
    HWND window = StartSpectra(ScanPath(SURVEY).c_str());
    if (window == NULL)
        return NULL;
    auto peaks = ListCells(window, IDC_SPECTRA_PEAKS);
    for (size_t i = 0; i < peaks.size(); i++)
        if (peaks[i][0].size() >= 7) { // the longest energies, 1000 eV and more
            SelectListRow(window, IDC_SPECTRA_PEAKS, (int)i);
            break;
        }
    HWND plot = GetDlgItem(window, IDC_SPECTRA_PLOT);
    RECT client;
    GetClientRect(plot, &client);
    SendMessageA(plot, WM_MOUSEMOVE, 0, MAKELPARAM(client.right / 2, client.bottom * 3 / 4));
    return window;
}

SIZE SmallestSize(HWND window)
{
    MINMAXINFO limits = {};
    SendMessageA(window, WM_GETMINMAXINFO, 0, (LPARAM)&limits);
    return SIZE{limits.ptMinTrackSize.x, limits.ptMinTrackSize.y};
}

} // namespace

TEST(SpectraScale, NothingIsClippedAtTheDisplaysScaleNorAtTheSmallestSize)
{
    HWND window = StartWithAPeakSelected();
    ASSERT_NE(window, nullptr);
    UINT dpi = GetWindowDpi(window);
    if (ExpectedDpi() != 0) {
        EXPECT_EQ(dpi, ExpectedDpi());
    }
    {
        SCOPED_TRACE("first size");
        ExpectWhole(window, dpi);
    }
    SIZE smallest = SmallestSize(window);
    SetWindowPos(window, NULL, 0, 0, smallest.cx, smallest.cy, SWP_NOMOVE | SWP_NOZORDER);
    {
        SCOPED_TRACE("smallest size");
        ExpectWhole(window, dpi);
    }
    CloseSpectra(window);
}

TEST(SpectraScale, ADpiChangeMakesTheFontColumnsAndLayoutAgain)
{
    HWND window = StartWithAPeakSelected();
    ASSERT_NE(window, nullptr);
    UINT first = GetWindowDpi(window);
    for (UINT dpi : {first == 144 ? 192u : 144u, first}) {
        SCOPED_TRACE(dpi);
        RECT outer;
        GetWindowRect(window, &outer);
        RECT suggested = {outer.left, outer.top,
                          outer.left + MulDiv(outer.right - outer.left, dpi, first),
                          outer.top + MulDiv(outer.bottom - outer.top, dpi, first)};
        SendMessageA(window, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), (LPARAM)&suggested);
        ExpectWhole(window, dpi);
        first = dpi;
    }
    CloseSpectra(window);
}
