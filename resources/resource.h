// Resource ids shared by vantelix.rc and the program.
#pragma once

// Icons
#define IDI_MAIN 1

// Dialogs
#define IDD_MAIN 100

// Controls of IDD_MAIN, in the order of the template
#define IDC_ENERGY 101
#define IDC_DISPERSION 102
#define IDC_ELEMENT 103
#define IDC_FIND 104
#define IDC_RESULTS 105
#define IDC_INFO 106
#define IDC_COPY_INFO 107
#define IDC_SEE_DETAILS 108
#define IDC_INVERT 109
#define IDC_SHOW_THIS 110
#define IDC_LINES 111
#define IDC_LINES_LABEL 112

// Strings
#define IDS_DETAILS_FORMAT 1
#define IDS_HELP 2
#define IDS_OPEN_FAILED 3
