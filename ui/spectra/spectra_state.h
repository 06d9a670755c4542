// What the spectrum window holds while it is open, and the functions of its
// parts (ui/spectra/spectra_*.cpp) that work on it. Everything lives in one
// SpectraState owned by the main window (its GWLP_USERDATA word), from
// WM_NCCREATE to WM_NCDESTROY.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "commands.h"
#include "database.h"
#include "spectrum.h"
#include "survey.h"

// One peak found, as the peaks list and the plot show it.
struct PeakRow {
    double energy;        // eV, binding, as measured
    double height;        // above the background
    std::string element;  // "" when no element explains it
    std::string line;     // the data file's line of its record, else the line table's
    std::string evidence; // in vantelix-find's words (xps/evidence.h)
    std::string label;    // the plot's: "Fe 2p3/2", "O KL23L23 (Auger)", "?"
    int rank;             // its element's place, from 0; -1 none
};

struct SpectraState {
    UINT dpi;
    HFONT font; // the controls' font at dpi, the window's own
    BOOL quitOnClose;
    HWND focus; // the control that had the focus when the window was last left
    Database db;
    FileIdentity dataIdentity;
    std::string dataProblem; // why records cannot be listed; "" when they can
    // The file shown: "" before the first is opened.
    std::string path;
    FileIdentity identity;
    std::vector<SpectrumBlock> blocks;
    size_t chosen;
    std::string unsearchable; // why the block's peaks are not searched; "" when they are
    SurveyAnalysis analysis;
    std::vector<PeakRow> peaks; // one per peak found, in the order of the peak search
    // The records list's rows: the data file's records under the selected
    // peak, by energy; they point into the mapped file.
    std::vector<const EnergyRecord*> records;
};

SpectraState* GetSpectraState(HWND window);

// --- spectra_text.cpp: texts of the string table ------------------------------

// The string with that id, its %1, %2, ... replaced by the inserts
// (FormatMessage); "" when it is missing.
std::string FormatText(UINT id, const std::vector<std::string>& inserts = {});
// The file's name without its folders.
std::string FileNameOf(const std::string& path);
std::string FormatEnergyText(double eV);

// --- spectra_layout.cpp: the controls and where they stand ----------------------

// Creates the child controls in tab order; false when one could not be made.
BOOL CreateSpectraControls(HWND window, SpectraState* state);
// Moves every control for the client area's size at the state's DPI.
void LayOutSpectraControls(HWND window, const SpectraState* state);
// The smallest outer size that keeps every control whole, at the state's DPI.
SIZE GetSpectraMinimumSize(HWND window, const SpectraState* state);
// Makes the font, the columns and the status bar's parts for the state's
// DPI; with insert, creates the columns.
void ApplySpectraDpi(HWND window, SpectraState* state, BOOL insert);

// --- spectra_file.cpp: a spectrum file opened and its block analysed ------------

// The analysis settings: vantelix-find --spectrum's when given no option.
SurveySettings GetSpectraSettings();
// Opens the data file from the first of the paths where it exists, or says
// in state->dataProblem why records cannot be listed.
void OpenSpectraData(SpectraState* state, const std::vector<std::string>& paths);
// Reads a spectrum file and shows its widest block. On a problem shows one
// message box, "FILE:LINE: reason", and keeps what the window showed.
BOOL OpenSpectrumFile(HWND window, const char* path);
// Analyses block and shows it.
void ChooseSpectrumBlock(HWND window, size_t block);

// --- spectra_lists.cpp: the lists, the block chooser, the plot's data -----------

void ShowSpectrum(HWND window, SpectraState* state);
// Fills the records list with the records of the peak's row (-1: empties it).
void ShowPeakRecords(HWND window, SpectraState* state, int peak);
// Selects a peak in the peaks list (and so in the plot and the records list).
void SelectPeakRow(HWND window, int peak);
int GetSelectedPeakRow(HWND window);
// The status bar's pointer part: an energy and intensity, or empty.
void ShowPointer(HWND window, BOOL inside, double energy, double intensity);
// Empties the lists whose rows point into the data file.
void EmptyRecordRows(HWND window);
// The lists ask for their cells (LVN_GETDISPINFOA) and, when the user types
// in one, for the row whose first column starts so, from the row from on
// (LVN_ODFINDITEM), or -1.
void FillListCell(HWND window, NMLVDISPINFOA* request);
int FindTypedRow(HWND window, int id, const LVFINDINFOA& find, int from);
// The record of the records list's selected row, or null.
const EnergyRecord* GetSelectedRecordRow(HWND window);

// --- spectra_save.cpp: the file dialogs and what is saved ------------------------

// The common Open dialog; the path chosen in a new LocalAlloc text, or null.
char* AskFileToOpen(HWND window);
void SavePicture(HWND window, SpectraState* state);
void SavePeaks(HWND window, SpectraState* state);
void SaveRecords(HWND window, SpectraState* state);
