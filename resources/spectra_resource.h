// Resource ids of VantelixSpectra.exe, shared by spectra.rc and ui/spectra/,
// in ranges of their own beside the lookup dialog's (resource.h): the icon
// and the details format are the dialog's own.
#pragma once

#include "resource.h"

// Menus and keys
#define IDM_SPECTRA_MENU 200
#define IDM_SPECTRA_KEYS 201

// Commands of the menu and keys
#define IDM_OPEN 210
#define IDM_SAVE_PICTURE 211
#define IDM_SAVE_PEAKS 212
#define IDM_SAVE_RECORDS 213
#define IDM_EXIT 214
#define IDM_COPY 220
#define IDM_WHOLE_BLOCK 230

// Controls of the main window, in tab order
#define IDC_SPECTRA_BLOCK_LABEL 300
#define IDC_SPECTRA_BLOCKS 301
#define IDC_SPECTRA_PLOT 302
#define IDC_SPECTRA_ELEMENTS_LABEL 303
#define IDC_SPECTRA_ELEMENTS 304
#define IDC_SPECTRA_PEAKS_LABEL 305
#define IDC_SPECTRA_PEAKS 306
#define IDC_SPECTRA_RECORDS_LABEL 307
#define IDC_SPECTRA_RECORDS 308
#define IDC_SPECTRA_STATUS 309

// Strings, from 256: string-table blocks of their own
#define IDS_SPECTRA_TITLE 256
#define IDS_SPECTRA_FILE_TITLE 257
#define IDS_SPECTRA_HINT 258
#define IDS_SPECTRA_OPEN_FILTER 259
#define IDS_SPECTRA_SVG_FILTER 260
#define IDS_SPECTRA_CSV_FILTER 261
#define IDS_SPECTRA_BLOCK_LABEL 262
#define IDS_SPECTRA_ELEMENTS_LABEL 263
#define IDS_SPECTRA_PEAKS_LABEL 264
#define IDS_SPECTRA_RECORDS_LABEL 265
#define IDS_SPECTRA_RECORDS_OF_PEAK 266
#define IDS_SPECTRA_NO_DATA 267
#define IDS_SPECTRA_DATA_UNUSABLE 268
#define IDS_SPECTRA_NO_PEAK_SEARCH 269
#define IDS_SPECTRA_FILE_PROBLEM 270
#define IDS_SPECTRA_LINE_PROBLEM 271
#define IDS_SPECTRA_NO_BLOCKS 272
#define IDS_SPECTRA_POINTER 273
#define IDS_SPECTRA_BLOCK_ENTRY 274
#define IDS_SPECTRA_SUMMARY 275
#define IDS_SPECTRA_ENERGY_AXIS 276
#define IDS_SPECTRA_INTENSITY_AXIS 277
#define IDS_SPECTRA_NOTHING_TO_SAVE 278
#define IDS_SPECTRA_NO_RECORDS_TO_SAVE 279
#define IDS_SPECTRA_RECORDS_NO_DATA 280
