// Texts from the string table and window texts, at their full length, and
// message boxes captioned with the window's title.
#pragma once

#include <windows.h>

// The string with the given id, in the ANSI code page (UTF-8 under the
// program's manifest), in a new zero-filled LocalAlloc buffer sized from the
// conversion itself; null when missing. Release with FreeText.
char* LoadStringAlloc(UINT id);

// A window's text in a new LocalAlloc buffer, or null.
char* GetWindowTextAlloc(HWND window);

// LocalFree that ignores null.
void FreeText(char* text);

// idOrText is a string id when its high 16 bits are zero, otherwise the
// address of the text. The caption is the window's own title.
int ShowMessage(HWND window, const char* idOrText, UINT type);
