// The main dialog: the whole program's window.
#pragma once

#include <windows.h>

#include "database.h"

// The one open data file, owned by the dialog from WM_INITDIALOG to IDCANCEL.
extern Database g_database;

INT_PTR CALLBACK MainDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
