#include "layout.h"

#include "resource.h"
#include "scale.h"

// Low byte the control id, high byte the anchor flags; 0 ends the table.
static const WORD ANCHOR_TABLE[] = {
    IDC_RESULTS | (ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP | ANCHOR_BOTTOM) << 8,
    IDC_INFO | (ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_BOTTOM) << 8,
    IDC_COPY_INFO | (ANCHOR_RIGHT | ANCHOR_BOTTOM) << 8,
    IDC_SEE_DETAILS | (ANCHOR_RIGHT | ANCHOR_BOTTOM) << 8,
    IDC_INVERT | (ANCHOR_RIGHT | ANCHOR_TOP) << 8,
    IDC_SHOW_THIS | (ANCHOR_RIGHT | ANCHOR_TOP) << 8,
    IDC_LINES | (ANCHOR_RIGHT | ANCHOR_TOP | ANCHOR_BOTTOM) << 8,
    IDC_LINES_LABEL | (ANCHOR_RIGHT | ANCHOR_TOP) << 8,
    0,
};

void SetAnchor(HWND control, UINT flags)
{
    LONG_PTR data = GetWindowLongPtrA(control, GWLP_USERDATA);
    SetWindowLongPtrA(control, GWLP_USERDATA,
                      data | (LONG_PTR)((ULONG_PTR)(flags & 0xF) << ANCHOR_TAG_SHIFT));
}

static UINT GetAnchorTag(HWND window)
{
    return (UINT)(((ULONG_PTR)GetWindowLongPtrA(window, GWLP_USERDATA) >> ANCHOR_TAG_SHIFT) & 0xF);
}

static void ClearAnchorTag(HWND window)
{
    LONG_PTR data = GetWindowLongPtrA(window, GWLP_USERDATA);
    SetWindowLongPtrA(window, GWLP_USERDATA,
                      data & ~(LONG_PTR)((ULONG_PTR)0xF << ANCHOR_TAG_SHIFT));
}

// A window's rectangle in the dialog's client coordinates.
static RECT GetRectInDialog(HWND window, HWND dialog)
{
    RECT rect;
    GetWindowRect(window, &rect);
    MapWindowPoints(NULL, dialog, (POINT*)&rect, 2);
    return rect;
}

static int CountTaggedChildren(HWND dialog)
{
    int count = 0;
    for (HWND child = FindWindowExA(dialog, NULL, NULL, NULL); child != NULL;
         child = FindWindowExA(dialog, child, NULL, NULL))
        count += GetAnchorTag(child) != 0;
    return count;
}

LayoutEntry* CaptureLayout(HWND dialog, UINT dpi)
{
    if (!IsWindow(dialog))
        return NULL;
    RECT frame = GetRectInDialog(dialog, dialog);
    INT32 width = frame.right - frame.left;
    INT32 height = frame.bottom - frame.top;
    int allocated = CountTaggedChildren(dialog) + 1;
    LayoutEntry* layout =
        (LayoutEntry*)LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, sizeof(LayoutEntry) * allocated);
    if (layout == NULL)
        return NULL;
    int filled = 1;
    for (HWND child = FindWindowExA(dialog, NULL, NULL, NULL); child != NULL && filled < allocated;
         child = FindWindowExA(dialog, child, NULL, NULL)) {
        UINT flags = GetAnchorTag(child);
        if (flags == 0)
            continue;
        RECT rect = GetRectInDialog(child, dialog);
        layout[filled++] = LayoutEntry{
            flags, child, rect.left, rect.top, width - rect.right, height - rect.bottom, 0};
        ClearAnchorTag(child);
    }
    layout[0] = LayoutEntry{GetAnchorTag(dialog), dialog, filled, frame.top, width, height, dpi};
    ClearAnchorTag(dialog);
    return layout;
}

static void EnforceMinimumSize(const LayoutEntry* dialog, RECT* rect)
{
    if (rect->right - rect->left < dialog->right)
        rect->right = rect->left + dialog->right;
    if (rect->bottom - rect->top < dialog->bottom)
        rect->bottom = rect->top + dialog->bottom;
}

static void PlaceControl(const LayoutEntry* dialog, const LayoutEntry* entry, INT32 width,
                         INT32 height)
{
    INT32 x = entry->left, y = entry->top;
    INT32 cx = dialog->right - entry->left - entry->right;
    INT32 cy = dialog->bottom - entry->top - entry->bottom;
    const UINT horizontal = ANCHOR_LEFT | ANCHOR_RIGHT, vertical = ANCHOR_TOP | ANCHOR_BOTTOM;
    if ((entry->flags & horizontal) == horizontal)
        cx = width - entry->left - entry->right;
    else if (entry->flags & ANCHOR_RIGHT)
        x = width - cx - entry->right;
    if ((entry->flags & vertical) == vertical)
        cy = height - entry->top - entry->bottom;
    else if (entry->flags & ANCHOR_BOTTOM)
        y = height - cy - entry->bottom;
    MoveWindow(entry->window, x, y, cx, cy, FALSE);
}

void ApplyLayout(const LayoutEntry* layout, RECT* sizingRect)
{
    if (layout == NULL)
        return;
    if (sizingRect != NULL) {
        EnforceMinimumSize(&layout[0], sizingRect);
        return;
    }
    HWND dialog = layout[0].window;
    RECT frame = GetRectInDialog(dialog, dialog);
    INT32 width = frame.right - frame.left;
    INT32 height = frame.bottom - frame.top;
    if (width < layout[0].right)
        width = layout[0].right;
    if (height < layout[0].bottom)
        height = layout[0].bottom;
    for (INT32 i = 1; i < layout[0].left; i++)
        PlaceControl(&layout[0], &layout[i], width, height);
    POINT topLeft = {frame.left, frame.top};
    MapWindowPoints(dialog, NULL, &topLeft, 1);
    MoveWindow(dialog, topLeft.x, topLeft.y, width, height, FALSE);
    InvalidateRect(dialog, NULL, TRUE);
}

void StartLayout(HWND dialog, UINT dpi)
{
    for (const WORD* entry = ANCHOR_TABLE; *entry != 0; entry++)
        SetAnchor(GetDlgItem(dialog, LOBYTE(*entry)), HIBYTE(*entry));
    SetWindowLongPtrA(dialog, GWLP_USERDATA, (LONG_PTR)CaptureLayout(dialog, dpi));
}

void EndLayout(HWND dialog)
{
    LayoutEntry* layout = (LayoutEntry*)GetLayout(dialog);
    SetWindowLongPtrA(dialog, GWLP_USERDATA, 0);
    if (layout != NULL)
        LocalFree(layout);
}

const LayoutEntry* GetLayout(HWND dialog)
{
    return (const LayoutEntry*)GetWindowLongPtrA(dialog, GWLP_USERDATA);
}

// The difference between the window's outer size and its client area's.
static SIZE GetFrameSize(HWND window)
{
    RECT outer, client;
    GetWindowRect(window, &outer);
    GetClientRect(window, &client);
    return SIZE{(outer.right - outer.left) - client.right,
                (outer.bottom - outer.top) - client.bottom};
}

// Gives the window a client area of that size. The frame is measured rather
// than computed, and again after the first move, since the frame of the new
// DPI may only be drawn once the window has moved.
static void SetClientSize(HWND window, int width, int height)
{
    for (int pass = 0; pass < 2; pass++) {
        SIZE frame = GetFrameSize(window);
        SetWindowPos(window, NULL, 0, 0, width + frame.cx, height + frame.cy,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
    }
}

BOOL RescaleLayout(HWND dialog, UINT dpi)
{
    const LayoutEntry* layout = GetLayout(dialog);
    if (layout == NULL || layout[0].dpi == 0 || dpi == 0)
        return FALSE;
    SIZE frame = GetFrameSize(dialog);
    int width = layout[0].right - frame.cx, height = layout[0].bottom - frame.cy;
    UINT from = layout[0].dpi;
    // Captured against the minimum size, the record is scaled from there
    // whatever size the window has now.
    for (INT32 i = 1; i < layout[0].left; i++)
        PlaceControl(&layout[0], &layout[i], layout[0].right, layout[0].bottom);
    // No layout may run while the window is between two scales.
    EndLayout(dialog);
    DialogScale scale = ScaleControls(dialog, from, dpi);
    SetClientSize(dialog, ScaleDialogLength(&scale, width, FALSE),
                  ScaleDialogLength(&scale, height, TRUE));
    StartLayout(dialog, dpi);
    return TRUE;
}
