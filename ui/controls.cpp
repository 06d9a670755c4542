#include "controls.h"

#include <commctrl.h>

#include "dpi.h"
#include "record.h"

void RefillControl(HWND control, int flags)
{
    if (!(flags & REFILL_BEGIN)) {
        SendMessageA(control, WM_SETREDRAW, TRUE, 0);
        UpdateWindow(control);
        return;
    }
    SendMessageA(control, WM_SETREDRAW, FALSE, 0);
    if (flags & REFILL_COMBO) {
        SendMessageA(control, CB_RESETCONTENT, 0, 0);
        SendMessageA(control, CB_ADDSTRING, 0, (LPARAM) "");
        return;
    }
    // Deleting from the last row keeps every deletion cheap.
    for (int row = (int)SendMessageA(control, LVM_GETITEMCOUNT, 0, 0) - 1; row >= 0; row--)
        SendMessageA(control, LVM_DELETEITEM, row, 0);
    SendMessageA(control, LVM_DELETEALLITEMS, 0, 0);
}

int AddListRow(HWND list, const char* strings, int columns, LPARAM param)
{
    LVITEMA item = {};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = (int)SendMessageA(list, LVM_GETITEMCOUNT, 0, 0);
    item.pszText = (LPSTR)strings;
    item.lParam = param;
    int row = (int)SendMessageA(list, LVM_INSERTITEMA, 0, (LPARAM)&item);

    LVITEMA sub = {};
    sub.mask = LVIF_TEXT;
    sub.iItem = row;
    const char* text = strings;
    for (sub.iSubItem = 1; sub.iSubItem < columns; sub.iSubItem++) {
        text = NextString(text);
        sub.pszText = (LPSTR)text;
        SendMessageA(list, LVM_SETITEMA, 0, (LPARAM)&sub);
    }
    return row;
}

UINT GetCheckImage(HWND list, int row)
{
    UINT state = (UINT)SendMessageA(list, LVM_GETITEMSTATE, row, CHECK_STATE_MASK);
    return (state & CHECK_STATE_MASK) >> CHECK_IMAGE_SHIFT;
}

void SetCheckState(HWND list, int row, UINT state)
{
    LVITEMA item = {};
    item.stateMask = CHECK_STATE_MASK;
    item.state = state;
    SendMessageA(list, LVM_SETITEMSTATE, row, (LPARAM)&item);
}

int FindListRow(HWND list, const char* text)
{
    LVFINDINFOA find = {};
    find.flags = LVFI_STRING;
    find.psz = text;
    return (int)SendMessageA(list, LVM_FINDITEMA, (WPARAM)-1, (LPARAM)&find);
}

void InvertChecks(HWND list)
{
    for (int row = 0; row < (int)SendMessageA(list, LVM_GETITEMCOUNT, 0, 0); row++) {
        BOOL unchecked = GetCheckImage(list, row) == CHECK_IMAGE_UNCHECKED;
        SetCheckState(list, row, unchecked ? CHECK_STATE_CHECKED : CHECK_STATE_UNCHECKED);
    }
}

void EnableItem(HWND dialog, int id, BOOL enable)
{
    HWND control = GetDlgItem(dialog, id);
    if (!enable && control != NULL && control == GetFocus())
        SendMessageA(dialog, WM_NEXTDLGCTL, 0, 0);
    EnableWindow(control, enable);
}

void SetDropHeight(HWND combo, int entries)
{
    RECT rect;
    if (!GetWindowRect(combo, &rect))
        return;
    int width = rect.right - rect.left;
    POINT topLeft = {rect.left, rect.top};
    ScreenToClient(GetParent(combo), &topLeft);
    int itemHeight = (int)SendMessageA(combo, CB_GETITEMHEIGHT, 0, 0);
    MoveWindow(combo, topLeft.x, topLeft.y, width, (entries + 2) * itemHeight, TRUE);
    LONG_PTR style = GetWindowLongPtrA(combo, GWL_STYLE);
    SetWindowLongPtrA(combo, GWL_STYLE, style & ~(LONG_PTR)CBS_NOINTEGRALHEIGHT);
}

// Room beside a column's title at 96 DPI: the header draws its text three
// edge widths in from either side (2 x 3 x 2 pixels).
#define HEADER_TEXT_PADDING 12

// A column's width at this DPI: its 96-DPI width scaled, or wider when the
// list's font at this DPI needs more room for the title (fonts do not all
// grow in step with the DPI).
static int GetListColumnWidth(HWND list, const char* title, int width, UINT dpi)
{
    int scaled = ScaleToDpi(width, dpi);
    int needed = (int)SendMessageA(list, LVM_GETSTRINGWIDTHA, 0, (LPARAM)title) +
                 ScaleToDpi(HEADER_TEXT_PADDING, dpi);
    return scaled > needed ? scaled : needed;
}

void SizeListColumns(HWND list, const char* titles, const int* widths, UINT dpi, BOOL insert)
{
    LVCOLUMNA column = {};
    column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT;
    column.fmt = LVCFMT_LEFT;
    const char* title = titles;
    for (int i = 0; widths[i] != 0; i++, title += lstrlenA(title) + 1) {
        column.cx = GetListColumnWidth(list, title, widths[i], dpi);
        column.pszText = (LPSTR)title;
        if (insert)
            SendMessageA(list, LVM_INSERTCOLUMNA, i, (LPARAM)&column);
        else
            SendMessageA(list, LVM_SETCOLUMNWIDTH, i, column.cx);
    }
}
