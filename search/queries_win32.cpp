#include "queries.h"

#include <commctrl.h>

#include "controls.h"
#include "match.h"
#include "resource.h"

// Whether a line is in the line list and its check box is not cleared.
static BOOL IsLineChecked(HWND lines, const char* line)
{
    int row = FindListRow(lines, line);
    return row >= 0 && GetCheckImage(lines, row) != CHECK_IMAGE_UNCHECKED;
}

static void VisitForMatch(const EnergyRecord* record, const QueryContext* query)
{
    SearchWindow window = {query->low, query->high};
    MatchResult match = MatchRecord(record, query->mode & QUERY_KEY_MASK, window);
    if (match == MATCH_NO ||
        (match == MATCH_IF_LINE_CHECKED && !IsLineChecked(query->lines, RecordLine(record))))
        return;
    char strings[RECORD_TEXT_BUFFER_SIZE];
    FormatRecord(record, strings);
    AddListRow(query->target, strings, RECORD_FIELD_COUNT, (LPARAM)record);
}

static void VisitForElements(const EnergyRecord* record, const QueryContext* query)
{
    // A record without a symbol has nothing to list: the empty first entry
    // already stands for "any element".
    if (record->symbol1 == 0)
        return;
    unsigned key = RecordElementKey(record);
    if (query->elementsSeen != NULL) {
        if (query->elementsSeen[key / 8] & (1u << (key % 8)))
            return;
        query->elementsSeen[key / 8] |= (unsigned char)(1u << (key % 8));
    }
    char symbol[3] = {(char)record->symbol1, (char)record->symbol2, '\0'};
    if (SendMessageA(query->target, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)symbol) == CB_ERR)
        SendMessageA(query->target, CB_ADDSTRING, 0, (LPARAM)symbol);
}

static void VisitForLines(const EnergyRecord* record, const QueryContext* query)
{
    if (RecordElementKey(record) != query->low)
        return;
    if (FindListRow(query->target, RecordLine(record)) >= 0)
        return;
    int row = AddListRow(query->target, RecordLine(record), 1, 0);
    SetCheckState(query->target, row, CHECK_STATE_CHECKED);
}

int VisitRecord(const EnergyRecord* record, void* context)
{
    const QueryContext* query = (const QueryContext*)context;
    switch (query->mode >> QUERY_MODE_SHIFT) {
    case QUERY_MATCH:
        VisitForMatch(record, query);
        break;
    case QUERY_ELEMENTS:
        VisitForElements(record, query);
        break;
    case QUERY_LINES:
        VisitForLines(record, query);
        break;
    }
    return 1;
}

unsigned GetChosenElementKey(HWND dialog)
{
    char symbol[3] = "";
    GetDlgItemTextA(dialog, IDC_ELEMENT, symbol, sizeof symbol);
    return ElementKeyFromText(symbol);
}

void RunSearch(HWND dialog, const Database* db, uint32_t energy, uint32_t dispersion)
{
    SearchWindow window = ComputeSearchWindow(energy, dispersion);
    QueryContext query = {};
    query.target = GetDlgItem(dialog, IDC_RESULTS);
    query.lines = GetDlgItem(dialog, IDC_LINES);
    query.low = window.low;
    query.high = window.high;
    query.mode = ((uint32_t)QUERY_MATCH << QUERY_MODE_SHIFT) | GetChosenElementKey(dialog);
    RefillControl(query.target, REFILL_BEGIN);
    WalkRecords(db, VisitRecord, &query);
    RefillControl(query.target, 0);
}

void FillElements(HWND dialog, const Database* db)
{
    unsigned char seen[QUERY_ELEMENT_KEYS / 8] = {};
    QueryContext query = {};
    query.target = GetDlgItem(dialog, IDC_ELEMENT);
    query.mode = (uint32_t)QUERY_ELEMENTS << QUERY_MODE_SHIFT;
    query.elementsSeen = seen;
    RefillControl(query.target, REFILL_BEGIN | REFILL_COMBO);
    WalkRecords(db, VisitRecord, &query);
    RefillControl(query.target, REFILL_COMBO);
    SetDropHeight(query.target, ELEMENT_DROP_ENTRIES);
}

void FillLines(HWND dialog, const Database* db)
{
    QueryContext query = {};
    query.target = GetDlgItem(dialog, IDC_LINES);
    query.mode = (uint32_t)QUERY_LINES << QUERY_MODE_SHIFT;
    RefillControl(query.target, REFILL_BEGIN);
    unsigned key = GetChosenElementKey(dialog);
    if (key != 0) {
        query.low = key;
        WalkRecords(db, VisitRecord, &query);
    }
    BOOL hasLines = SendMessageA(query.target, LVM_GETITEMCOUNT, 0, 0) > 0;
    EnableItem(dialog, IDC_INVERT, hasLines);
    EnableItem(dialog, IDC_SHOW_THIS, hasLines);
    RefillControl(query.target, 0);
}
