// Energy edit fields of the dialog (Windows only).
#pragma once

#include <windows.h>

#include "record.h"

// Reads the edit's text (at most 10 characters), converts it with the energy
// text rule, writes the canonical text back and returns the value.
uint32_t NormalizeEnergyField(HWND edit);
