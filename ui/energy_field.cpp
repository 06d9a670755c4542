// The energy edit fields: read the typed text, turn it into a value and write
// the canonical text back.
#include <windows.h>

#include "energy_field.h"

uint32_t NormalizeEnergyField(HWND edit)
{
    // The field holds at most 10 characters, but in UTF-8 a character may
    // take three bytes: room for all of them, so no typed digit is lost.
    char typed[ENERGY_FIELD_MAX_BYTES + 1] = "";
    GetWindowTextA(edit, typed, sizeof typed);
    uint32_t value = ParseEnergyText(typed, ENERGY_FIELD_MAX_BYTES);
    char canonical[16];
    FormatEnergy(value, canonical);
    SetWindowTextA(edit, canonical);
    return value;
}
