// The dialog's three questions to the database, answered into its controls:
// the elements present, the lines of one element, the records in a window.
#pragma once

#include <windows.h>

#include "database.h"

// Mode values in bits 28-31 of the mode word.
#define QUERY_MATCH 0
#define QUERY_ELEMENTS 1
#define QUERY_LINES 2
#define QUERY_MODE_SHIFT 28
#define QUERY_KEY_MASK 0xFFFFu

struct QueryContext {
    HWND target;   // the control that receives the answer
    HWND lines;    // match: the spectral-line list
    uint32_t low;  // match: lowest energy; lines: element key
    uint32_t high; // match: highest energy
    uint32_t mode; // mode in bits 28-31; match: element key in bits 0-15
    // elements: one bit per element key already listed, or null. Each lookup
    // in the combo box is a window message, costly under Wine, so a symbol
    // is looked up once rather than once per record.
    unsigned char* elementsSeen;
};

#define QUERY_ELEMENT_KEYS 0x10000

// The record visitor of every query; always goes on.
int VisitRecord(const EnergyRecord* record, void* context);

// Fills the results list with the records in the window around energy, of the
// chosen element and its checked lines.
void RunSearch(HWND dialog, const Database* db, uint32_t energy, uint32_t dispersion);

// Fills the element combo box: an empty entry, then each symbol once.
void FillElements(HWND dialog, const Database* db);

// Fills the line list for the chosen element, every line checked, and
// enables Invert and Show this when there are lines.
void FillLines(HWND dialog, const Database* db);

// The key of the element chosen in the combo box; 0 for the empty choice.
unsigned GetChosenElementKey(HWND dialog);
