// The energy edit fields: read the typed text, turn it into a value and write
// the canonical text back.
#include <windows.h>

#include "energy_field.h"

uint32_t NormalizeEnergyField(HWND edit)
{
    char typed[ENERGY_FIELD_MAX_CHARS + 1] = "";
    GetWindowTextA(edit, typed, sizeof typed);
    uint32_t value = ParseEnergyText(typed, ENERGY_FIELD_MAX_CHARS);
    char canonical[16];
    FormatEnergy(value, canonical);
    SetWindowTextA(edit, canonical);
    return value;
}
