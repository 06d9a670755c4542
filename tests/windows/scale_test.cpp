// The window at the display's scale. These cases run at 96 DPI with the other
// dialog tests, and again in Wine prefixes of their own whose display is set
// to 96, 144 and 192 DPI (scripts/wine-dpi-test.sh, which names the DPI in
// VANTELIX_TEST_DPI). A change of scale while the window is open is sent to
// it as Windows would send it.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <stdlib.h>

#include <string>
#include <vector>

#include "dialog_harness.h"
#include "dpi.h"
#include "layout.h"
#include "layout_checks.h"
#include "resource.h"

namespace
{

const std::vector<FixtureRecord> RECORDS = {{28480, 1, "C", "1s", "C"}};

// The results columns: title and width at 96 DPI.
const struct {
    const wchar_t* title;
    int width;
} COLUMNS[] = {
    {L"Element", 50},     {L"Spectral Line", 80}, {L"Formula", 199},
    {L"Energy (eV)", 70}, {L"Details", 60},
};

// The template's font size.
const int DIALOG_FONT_POINTS = 8;

// The DPI the test run was set up for, or 0 when it did not say.
UINT ExpectedDpi()
{
    char value[16] = "";
    DWORD length = GetEnvironmentVariableA("VANTELIX_TEST_DPI", value, sizeof value);
    return length > 0 && length < sizeof value ? (UINT)atoi(value) : 0;
}

// The width of a text in a font, measured in the wide form, as the
// controls draw it.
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

std::wstring WindowTextWide(HWND window)
{
    wchar_t text[256] = L"";
    GetWindowTextW(window, text, 256);
    return text;
}

std::vector<HWND> Children(HWND dialog)
{
    std::vector<HWND> children;
    for (HWND child = FindWindowExA(dialog, NULL, NULL, NULL); child != NULL;
         child = FindWindowExA(dialog, child, NULL, NULL))
        children.push_back(child);
    return children;
}

RECT RectInDialog(HWND dialog, HWND window)
{
    RECT rect;
    GetWindowRect(window, &rect);
    MapWindowPoints(NULL, dialog, (POINT*)&rect, 2);
    return rect;
}

// Each column at least its 96-DPI width scaled, and room for its title
// between the header's margins (three edge widths on either side).
void ExpectColumnsFit(HWND dialog, UINT dpi)
{
    HWND header = (HWND)SendDlgItemMessageA(dialog, IDC_RESULTS, LVM_GETHEADER, 0, 0);
    HFONT font = (HFONT)SendMessageA(header, WM_GETFONT, 0, 0);
    std::vector<int> widths = ColumnWidths(dialog);
    for (size_t i = 0; i < widths.size(); i++) {
        SCOPED_TRACE(i);
        EXPECT_GE(widths[i], MulDiv(COLUMNS[i].width, dpi, 96));
        EXPECT_GE(widths[i], TextSize(header, font, COLUMNS[i].title).cx +
                                 6 * GetMetricForDpi(SM_CXEDGE, dpi));
    }
}

// Every control inside the window, none over another, and every label and
// button text whole in its control's font.
void ExpectNothingClippedOrOverlapping(HWND dialog, UINT dpi)
{
    RECT client;
    GetClientRect(dialog, &client);
    std::vector<HWND> children = Children(dialog);
    ASSERT_EQ(children.size(), 16u);
    for (size_t i = 0; i < children.size(); i++) {
        HWND child = children[i];
        char className[32] = "";
        GetClassNameA(child, className, sizeof className);
        std::wstring text = WindowTextWide(child);
        SCOPED_TRACE(std::string(className) + " #" + std::to_string(i));
        RECT rect = RectInDialog(dialog, child);
        EXPECT_GE(rect.left, 0);
        EXPECT_GE(rect.top, 0);
        EXPECT_LE(rect.right, client.right);
        EXPECT_LE(rect.bottom, client.bottom);
        for (size_t j = i + 1; j < children.size(); j++) {
            RECT other = RectInDialog(dialog, children[j]), overlap;
            EXPECT_FALSE(IntersectRect(&overlap, &rect, &other)) << "over #" << j;
        }
        bool isButton = lstrcmpiA(className, "Button") == 0;
        if (!isButton && lstrcmpiA(className, "Static") != 0)
            continue;
        RECT inside;
        GetClientRect(child, &inside);
        SIZE size = TextSize(child, (HFONT)SendMessageA(child, WM_GETFONT, 0, 0), text);
        int margin = isButton ? 2 * GetMetricForDpi(SM_CXEDGE, dpi) : 0;
        EXPECT_LE(size.cx, inside.right - margin);
        EXPECT_LE(size.cy, inside.bottom);
    }
}

// The window's icons are the images for this DPI's sizes.
void ExpectWindowIcons(HWND dialog, UINT dpi)
{
    const struct {
        WPARAM which;
        int width, height;
    } ICONS[] = {{ICON_BIG, SM_CXICON, SM_CYICON}, {ICON_SMALL, SM_CXSMICON, SM_CYSMICON}};
    for (const auto& expected : ICONS) {
        SCOPED_TRACE(expected.which);
        HICON icon = (HICON)SendMessageA(dialog, WM_GETICON, expected.which, 0);
        ICONINFO info = {};
        ASSERT_TRUE(icon != NULL && GetIconInfo(icon, &info));
        BITMAP bitmap = {};
        GetObjectA(info.hbmColor, sizeof bitmap, &bitmap);
        EXPECT_EQ(bitmap.bmWidth, GetMetricForDpi(expected.width, dpi));
        EXPECT_EQ(bitmap.bmHeight, GetMetricForDpi(expected.height, dpi));
        DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
    }
}

LONG ControlsFontHeight(HWND dialog)
{
    HFONT font = (HFONT)SendDlgItemMessageA(dialog, IDC_RESULTS, WM_GETFONT, 0, 0);
    LOGFONTA description = {};
    GetObjectA(font, sizeof description, &description);
    return description.lfHeight;
}

// The line list's column fills the list beside its scroll bar.
void ExpectLineColumnFills(HWND dialog, UINT dpi)
{
    HWND lines = GetDlgItem(dialog, IDC_LINES);
    RECT client;
    GetClientRect(lines, &client);
    EXPECT_EQ(SendMessageA(lines, LVM_GETCOLUMNWIDTH, 0, 0),
              client.right - GetMetricForDpi(SM_CXVSCROLL, dpi));
}

// The dialog base units of the controls' font, by the rule Windows documents
// for dialogs: the average width of the 52 letters, rounded, and the height.
SIZE BaseUnits(HWND dialog)
{
    HFONT font = (HFONT)SendDlgItemMessageA(dialog, IDC_RESULTS, WM_GETFONT, 0, 0);
    HDC dc = GetDC(dialog);
    HGDIOBJ previous = SelectObject(dc, font);
    TEXTMETRICW metrics = {};
    GetTextMetricsW(dc, &metrics);
    SIZE letters = {0, 0};
    GetTextExtentPoint32W(dc, L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", 52,
                          &letters);
    SelectObject(dc, previous);
    ReleaseDC(dialog, dc);
    return SIZE{(letters.cx / 26 + 1) / 2, metrics.tmHeight};
}

// A dialog made at the new DPI places its controls by the base units of its
// font: each edge within a dialog unit of the old one scaled by them (the
// template's units are rounded to pixels at either scale). The element box's
// height is its font's own.
void ExpectScaledRects(const std::vector<RECT>& actual, const std::vector<RECT>& original,
                       SIZE from, SIZE to)
{
    ASSERT_EQ(actual.size(), original.size());
    int across = (to.cx + 3) / 4, down = (to.cy + 7) / 8;
    for (size_t i = 0; i < actual.size(); i++) {
        SCOPED_TRACE(ALL_CONTROLS[i]);
        EXPECT_NEAR(actual[i].left, MulDiv(original[i].left, to.cx, from.cx), across);
        EXPECT_NEAR(actual[i].top, MulDiv(original[i].top, to.cy, from.cy), down);
        EXPECT_NEAR(actual[i].right, MulDiv(original[i].right, to.cx, from.cx), across);
        if (ALL_CONTROLS[i] != IDC_ELEMENT) {
            EXPECT_NEAR(actual[i].bottom, MulDiv(original[i].bottom, to.cy, from.cy), down);
        }
    }
}

void SendDpiChange(HWND dialog, UINT dpi, RECT suggested)
{
    SendMessageA(dialog, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), (LPARAM)&suggested);
}

// The window at the suggested rectangle, but never below its minimum size
// (a bitmap font need not shrink in step with the DPI).
void ExpectWindowRect(HWND dialog, RECT expected)
{
    const LayoutEntry* layout = GetLayout(dialog);
    ASSERT_NE(layout, nullptr);
    if (expected.right - expected.left < layout[0].right)
        expected.right = expected.left + layout[0].right;
    if (expected.bottom - expected.top < layout[0].bottom)
        expected.bottom = expected.top + layout[0].bottom;
    RECT rect;
    GetWindowRect(dialog, &rect);
    EXPECT_EQ(rect.left, expected.left);
    EXPECT_EQ(rect.top, expected.top);
    EXPECT_EQ(rect.right, expected.right);
    EXPECT_EQ(rect.bottom, expected.bottom);
}

} // namespace

TEST(Scale, TheWindowTakesTheDisplaysDpiAndScalesItsPixelSizes)
{
    HWND dialog = StartDialog(RECORDS);
    ASSERT_NE(dialog, nullptr);
    UINT dpi = GetWindowDpi(dialog);
    if (ExpectedDpi() != 0) {
        EXPECT_EQ(dpi, ExpectedDpi()) << "the prefix's LogPixels did not reach the program";
    }
    EXPECT_EQ(ControlsFontHeight(dialog), -MulDiv(DIALOG_FONT_POINTS, dpi, 72));
    ExpectColumnsFit(dialog, dpi);
    ExpectLineColumnFills(dialog, dpi);
    ExpectWindowIcons(dialog, dpi);
    CloseDialog(dialog);
}

TEST(Scale, NoLabelIsClippedAndNoControlCoversAnother)
{
    HWND dialog = StartDialog(RECORDS);
    ASSERT_NE(dialog, nullptr);
    ExpectNothingClippedOrOverlapping(dialog, GetWindowDpi(dialog));
    // Nor once the window is larger and the anchored controls have moved.
    SIZE size = WindowSize(dialog);
    Resize(dialog, size.cx + 200, size.cy + 100);
    ExpectNothingClippedOrOverlapping(dialog, GetWindowDpi(dialog));
    CloseDialog(dialog);
}

// The window is made larger first, so that the new layout must be captured at
// the new minimum size rather than at the size the window has; then the scale
// changes back and everything must be exactly as it was.
TEST(Scale, ADpiChangeScalesTheWindowAndCapturesItsLayoutAgain)
{
    const UINT TARGETS[] = {96, 120, 144, 192};
    for (UINT target : TARGETS) {
        HWND dialog = StartDialog(RECORDS);
        ASSERT_NE(dialog, nullptr);
        UINT dpi = GetWindowDpi(dialog);
        if (target == dpi) {
            CloseDialog(dialog);
            continue;
        }
        SCOPED_TRACE(std::to_string(dpi) + " to " + std::to_string(target) + " DPI");
        SIZE minimum = WindowSize(dialog);
        RECT client;
        GetClientRect(dialog, &client);
        std::vector<RECT> initial = AllRects(dialog);
        std::vector<int> widths = ColumnWidths(dialog);
        SIZE units = BaseUnits(dialog);
        Resize(dialog, minimum.cx + 120, minimum.cy + 60);
        RECT grown;
        GetWindowRect(dialog, &grown);
        RECT suggested = {grown.left, grown.top,
                          grown.left + MulDiv(grown.right - grown.left, target, dpi),
                          grown.top + MulDiv(grown.bottom - grown.top, target, dpi)};
        // A window can be no larger than the screen: the other tests' display
        // holds 100 % and 125 % only; the prefixes' display holds them all.
        if (suggested.right - suggested.left + 100 > GetSystemMetrics(SM_CXMAXTRACK) ||
            suggested.bottom - suggested.top + 50 > GetSystemMetrics(SM_CYMAXTRACK)) {
            CloseDialog(dialog);
            continue;
        }

        SendDpiChange(dialog, target, suggested);
        ExpectWindowRect(dialog, suggested);
        ExpectColumnsFit(dialog, target);
        ExpectLineColumnFills(dialog, target);
        ExpectWindowIcons(dialog, target);
        EXPECT_EQ(ControlsFontHeight(dialog), -MulDiv(DIALOG_FONT_POINTS, target, 72));
        const LayoutEntry* layout = GetLayout(dialog);
        ASSERT_NE(layout, nullptr);
        EXPECT_EQ(layout[0].dpi, target);

        // The minimum: the client area scaled as the dialog units; there
        // every control is where the new units put it.
        Resize(dialog, 1, 1);
        SIZE newUnits = BaseUnits(dialog);
        RECT scaled;
        GetClientRect(dialog, &scaled);
        EXPECT_NEAR(scaled.right, MulDiv(client.right, newUnits.cx, units.cx),
                    (newUnits.cx + 3) / 4);
        EXPECT_NEAR(scaled.bottom, MulDiv(client.bottom, newUnits.cy, units.cy),
                    (newUnits.cy + 7) / 8);
        ExpectScaledRects(AllRects(dialog), initial, units, newUnits);
        ExpectGrowthFollowsAnchors(dialog, 100, 50);
        ExpectNothingClippedOrOverlapping(dialog, target);

        RECT back;
        GetWindowRect(dialog, &back);
        back.right = back.left + minimum.cx;
        back.bottom = back.top + minimum.cy;
        SendDpiChange(dialog, dpi, back);
        ExpectWindowRect(dialog, back);
        ExpectSameRects(AllRects(dialog), initial);
        EXPECT_EQ(ColumnWidths(dialog), widths);
        EXPECT_EQ(ControlsFontHeight(dialog), -MulDiv(DIALOG_FONT_POINTS, dpi, 72));
        ExpectWindowIcons(dialog, dpi);
        Resize(dialog, 1, 1);
        EXPECT_EQ(WindowSize(dialog).cx, minimum.cx);
        EXPECT_EQ(WindowSize(dialog).cy, minimum.cy);
        CloseDialog(dialog);
    }
}
