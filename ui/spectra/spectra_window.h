// The spectrum window: VantelixSpectra.exe's one top-level window, with its
// menu, the block chooser, the plot, the elements, peaks and records lists
// and a status bar. The tests create it in-process and drive it by messages.
#pragma once

#include <windows.h>

#define SPECTRA_WINDOW_CLASS "VantelixSpectraWindow"

// What the window starts with.
struct SpectraStart {
    const char* const* dataPaths; // where Vantelix.bin may be, the first found taken
    size_t dataPathCount;
    const char* file; // a spectrum file to open at once, or null
    BOOL quitOnClose; // closing the window ends the thread's message loop
};

// Registers the window's class and the plot's; false when one cannot be.
BOOL RegisterSpectraWindow(HINSTANCE instance);

// Creates the window, sized for its display, and shows it; null when it
// cannot be made. A file that cannot be opened is said in a message box.
HWND CreateSpectraWindow(HINSTANCE instance, const SpectraStart* start, int show);

// What the message loop asks before it dispatches a message: the menu's
// keys, the mouse wheel sent to the plot under the pointer, and the dialog
// keys (Tab, the mnemonics, Escape). True when the message was handled.
BOOL TranslateSpectraMessage(HWND window, HACCEL keys, MSG* message);

// The file named on a command line (its first argument after the program's
// name), in the ANSI code page, in a new LocalAlloc text; null when there is
// none.
char* GetCommandLineFile(const wchar_t* commandLine);
