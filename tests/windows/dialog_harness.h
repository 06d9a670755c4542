// Drives the real main dialog in-process: created modeless from the
// program's own template and procedure, operated by messages, read back from
// its controls.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "fixture_image.h"

// Writes Vantelix.bin from the records into the working folder and creates
// the dialog on it; null when the dialog could not be created.
HWND StartDialog(const std::vector<FixtureRecord>& records);
// Closes the dialog the way Escape does, then destroys the window.
void CloseDialog(HWND dialog);

void TypeText(HWND dialog, int id, const char* text);
std::string ReadText(HWND dialog, int id);
void ClickButton(HWND dialog, int id);
// Types an energy and a dispersion and clicks Find.
void SearchEnergy(HWND dialog, const char* energy, const char* dispersion);
// Selects an element ("" for the empty entry) as the user would.
void ChooseElement(HWND dialog, const char* symbol);
void ClickHeader(HWND dialog, int column);
void SelectRow(HWND dialog, int row);

// Rows of a list as "col0|col1|..." texts, top to bottom.
std::vector<std::string> ListRows(HWND dialog, int id, int columns);
// One column of the results list, top to bottom.
std::vector<std::string> ResultColumn(HWND dialog, int column);
// The spectral-line list's rows and their check state (true = checked).
std::vector<std::pair<std::string, bool>> LineChecks(HWND dialog);
void SetLineChecked(HWND dialog, const char* line, bool checked);

std::vector<std::string> ComboEntries(HWND dialog);
BOOL IsItemEnabled(HWND dialog, int id);

// The control's rectangle in the dialog's client coordinates.
RECT ControlRect(HWND dialog, int id);

// The clipboard's Unicode text, as a user's paste would see it; "" when none.
std::wstring ReadClipboardUnicode();

// The addresses See details handed to the shell, newest last.
extern std::vector<std::string> g_openedAddresses;
