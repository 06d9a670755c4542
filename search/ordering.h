// Ordering of result records by one of the five columns.
#pragma once

#include <stdint.h>

#include "record.h"

// The sort key: column in bits 0-7, direction in bits 8-15.
enum SortColumn {
    SORT_ELEMENT = 0,
    SORT_LINE = 1,
    SORT_FORMULA = 2,
    SORT_ENERGY = 3,
    SORT_DETAILS = 4,
};

#define SORT_COLUMN_MASK 0xFFu
#define SORT_DIRECTION_SHIFT 8
#define SORT_DIRECTION_MASK 0xFFu
#define SORT_DESCENDING 1u
#define SORT_KEY_INITIAL ((uint32_t)SORT_ENERGY)

typedef uint32_t SortKey;

// Compares two texts the way the platform's list sorts them.
typedef int (*TextComparison)(const char* a, const char* b);

// Negative, zero or positive. Element compares the symbol bytes unsigned,
// line and formula use compareText, energy compares the two values as
// numbers, details the codes without their dash flag. Any column above 4 is
// taken as energy. A nonzero direction negates the result.
int CompareRecordsBy(const EnergyRecord* a, const EnergyRecord* b, SortKey key,
                     TextComparison compareText);

// The key after a click on a column header: the same column toggles its
// direction, another column starts ascending.
SortKey NextSortKey(SortKey old, unsigned clickedColumn);
