#include "ordering.h"

static int CompareUnsigned(uint32_t a, uint32_t b)
{
    return (a > b) - (a < b);
}

static int CompareColumn(const EnergyRecord* a, const EnergyRecord* b, unsigned column,
                         TextComparison compareText)
{
    switch (column) {
    case SORT_ELEMENT:
        if (a->symbol1 != b->symbol1)
            return (int)a->symbol1 - (int)b->symbol1;
        return (int)a->symbol2 - (int)b->symbol2;
    case SORT_LINE:
        return compareText(RecordLine(a), RecordLine(b));
    case SORT_FORMULA:
        return compareText(RecordFormula(a), RecordFormula(b));
    case SORT_DETAILS:
        // Both operands fit in 31 bits, so the difference cannot overflow.
        return (int)(RecordDetailCode(a) & ~DETAIL_DASH_FLAG) -
               (int)(RecordDetailCode(b) & ~DETAIL_DASH_FLAG);
    default:
        return CompareUnsigned(RecordEnergy(a), RecordEnergy(b));
    }
}

int CompareRecordsBy(const EnergyRecord* a, const EnergyRecord* b, SortKey key,
                     TextComparison compareText)
{
    int result = CompareColumn(a, b, key & SORT_COLUMN_MASK, compareText);
    if ((key >> SORT_DIRECTION_SHIFT) & SORT_DIRECTION_MASK) {
        // Clamp before negating: a text comparison may return INT_MIN.
        result = result < 0 ? 1 : (result > 0 ? -1 : 0);
    }
    return result;
}

SortKey NextSortKey(SortKey old, unsigned clickedColumn)
{
    unsigned direction = 0;
    if ((old & SORT_COLUMN_MASK) == (clickedColumn & SORT_COLUMN_MASK))
        direction = ((old >> SORT_DIRECTION_SHIFT) & SORT_DIRECTION_MASK) ^ SORT_DESCENDING;
    return (clickedColumn & SORT_COLUMN_MASK) |
           ((direction & SORT_DIRECTION_MASK) << SORT_DIRECTION_SHIFT);
}
