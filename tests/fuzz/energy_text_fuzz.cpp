// Fuzz target: any typed text, as many bytes as the field's ten characters
// can take in UTF-8. The value never exceeds the field's largest value and
// its canonical text reads back as the same value.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    char typed[ENERGY_FIELD_MAX_BYTES + 1] = "";
    memcpy(typed, data, size < ENERGY_FIELD_MAX_BYTES ? size : ENERGY_FIELD_MAX_BYTES);
    uint32_t value = ParseEnergyText(typed, ENERGY_FIELD_MAX_BYTES);
    char written[16];
    FormatEnergy(value, written);
    if (value > ENERGY_TEXT_MAX_VALUE || strlen(written) > ENERGY_FIELD_MAX_CHARS ||
        ParseEnergyText(written, ENERGY_FIELD_MAX_CHARS) != value)
        abort();
    return 0;
}
