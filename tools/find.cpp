// vantelix-find: the dialog's search from the command line, with a signed
// difference column, several peaks against one compound, grouped statistics
// and a charge-reference shift.
#include "find.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "commands.h"
#include "csv_records.h"
#include "database.h"
#include "match.h"
#include "ordering.h"

namespace {

const char FIND_USAGE[] =
    "usage: vantelix-find ENERGY [options]      records within ENERGY +- tolerance\n"
    "       vantelix-find - [options]           one energy per line of standard input\n"
    "       vantelix-find --peaks E1,E2[,...] [options]\n"
    "                                           formulas with a record for every peak\n"
    "       vantelix-find --group ENERGY [options]\n"
    "                                           matches grouped by formula, element, line\n"
    "options:\n"
    "  --tol T         tolerance in eV (default 0.50); window ends are included\n"
    "  --element X     only records of element X\n"
    "  --line L        with --element: only line L (repeatable; letter case ignored)\n"
    "  --shift S       charge-reference shift added to every measured energy (e.g. -0.5)\n"
    "  --sort COL      element, line, formula, energy or details; a leading '-' sorts\n"
    "                  descending (default: by |delta|, then energy)\n"
    "  --format F      table (default), csv or json\n"
    "  --limit N       at most N rows per energy\n"
    "  --data FILE     the data file (default ./Vantelix.bin, then the one beside\n"
    "                  this program)\n"
    "Energies have two decimals; further digits are cut. Delta = record - (measured + shift).\n"
    "Exit status: 0 done, 1 bad data (file or input lines), 2 bad usage.\n";

enum OutputFormat { FORMAT_TABLE, FORMAT_CSV, FORMAT_JSON };
enum FindMode { MODE_SINGLE, MODE_PEAKS, MODE_GROUP };

struct FindOptions {
    FindMode mode;
    std::vector<uint32_t> energies;  // measured, before the shift
    bool fromInput;
    uint32_t tolerance;
    std::string element;
    std::vector<std::string> lines;
    std::string dataPath;
    int64_t shift;  // hundredths of an eV, signed
    bool sortGiven;
    unsigned sortColumn;
    bool sortDescending;
    OutputFormat format;
    size_t limit;
};

struct Match {
    const EnergyRecord* record;
    int64_t delta;  // record - corrected measured energy, hundredths
};

// --- Numbers ---------------------------------------------------------------

// The dialog's energy rule, but only for text that is a number: digits with
// at most one point, at least one digit.
bool ParseEnergyArgument(const char* text, uint32_t* value)
{
    size_t digits = strspn(text, "0123456789");
    const char* rest = text + digits;
    if (*rest == '.') {
        size_t fraction = strspn(rest + 1, "0123456789");
        digits += fraction;
        rest += 1 + fraction;
    }
    if (digits == 0 || *rest != '\0')
        return false;
    *value = ParseEnergyText(text, strlen(text));
    return true;
}

bool ParseShiftArgument(const char* text, int64_t* shift)
{
    int sign = 1;
    if (*text == '-' || *text == '+')
        sign = *text++ == '-' ? -1 : 1;
    uint32_t magnitude = 0;
    if (!ParseEnergyArgument(text, &magnitude))
        return false;
    *shift = sign * (int64_t)magnitude;
    return true;
}

bool ParseCount(const char* text, size_t* count)
{
    char* end = NULL;
    unsigned long long value = strtoull(text, &end, 10);
    if (*text < '0' || *text > '9' || *end != '\0')
        return false;
    *count = (size_t)value;
    return true;
}

std::string FormatHundredths(int64_t value, bool withSign)
{
    char text[32];
    uint64_t magnitude = (uint64_t)(value < 0 ? -value : value);
    snprintf(text, sizeof text, "%s%llu.%02llu", value < 0 ? "-" : (withSign ? "+" : ""),
             (unsigned long long)(magnitude / 100), (unsigned long long)(magnitude % 100));
    return text;
}

// The measured energy after the shift, never below 0 nor above the largest value.
uint32_t CorrectEnergy(uint32_t measured, int64_t shift)
{
    int64_t corrected = (int64_t)measured + shift;
    if (corrected < 0)
        return 0;
    return corrected > UINT32_MAX ? UINT32_MAX : (uint32_t)corrected;
}

// --- Matching ----------------------------------------------------------------

bool SameTextIgnoringCase(const char* a, const char* b)
{
    for (; *a != '\0' && *b != '\0'; a++, b++) {
        char x = (*a >= 'A' && *a <= 'Z') ? (char)(*a + 32) : *a;
        char y = (*b >= 'A' && *b <= 'Z') ? (char)(*b + 32) : *b;
        if (x != y)
            return false;
    }
    return *a == *b;
}

// The dialog's line list: with an element chosen it holds that element's
// lines, all checked unless --line names the checked ones; without one it is
// empty, so a record needing a line check never passes.
bool IsLineChecked(const FindOptions& options, const char* line)
{
    if (options.element.empty())
        return false;
    if (options.lines.empty())
        return true;
    for (const std::string& checked : options.lines)
        if (SameTextIgnoringCase(checked.c_str(), line))
            return true;
    return false;
}

// Several energies answered in one walk: the corrected energies sorted, so
// that each record is tested only against the energies whose window can
// hold it, and then with the dialog's own rule.
struct MatchQuery {
    const FindOptions* options;
    unsigned elementKey;
    std::vector<uint32_t> corrected;             // per energy, in the order given
    std::vector<uint32_t> order;                 // energy indices by corrected energy
    std::vector<std::vector<Match>>* matches;    // per energy, in file order
};

int CollectMatches(const EnergyRecord* record, void* context)
{
    MatchQuery* query = (MatchQuery*)context;
    int64_t energy = RecordEnergy(record);
    int64_t tolerance = query->options->tolerance;
    // The first energy whose window may reach this record: corrected >= energy - tolerance.
    auto first = std::lower_bound(query->order.begin(), query->order.end(), energy - tolerance,
                                  [query](uint32_t index, int64_t lowest) {
                                      return (int64_t)query->corrected[index] < lowest;
                                  });
    for (auto at = first; at != query->order.end(); ++at) {
        uint32_t corrected = query->corrected[*at];
        if ((int64_t)corrected > energy + tolerance)
            break;
        SearchWindow window = ComputeSearchWindow(corrected, query->options->tolerance);
        MatchResult result = MatchRecord(record, query->elementKey, window);
        if (result == MATCH_NO || (result == MATCH_IF_LINE_CHECKED &&
                                   !IsLineChecked(*query->options, RecordLine(record))))
            continue;
        (*query->matches)[*at].push_back(Match{record, energy - (int64_t)corrected});
    }
    return 1;
}

// The matches of each measured energy, in file order, from one walk.
std::vector<std::vector<Match>> FindAllMatches(const Database* db, const FindOptions& options,
                                               const std::vector<uint32_t>& measured)
{
    std::vector<std::vector<Match>> matches(measured.size());
    MatchQuery query;
    query.options = &options;
    query.elementKey = ElementKeyFromText(options.element.c_str());
    for (uint32_t i = 0; i < measured.size(); i++) {
        query.corrected.push_back(CorrectEnergy(measured[i], options.shift));
        query.order.push_back(i);
    }
    std::stable_sort(query.order.begin(), query.order.end(), [&query](uint32_t a, uint32_t b) {
        return query.corrected[a] < query.corrected[b];
    });
    query.matches = &matches;
    WalkRecords(db, CollectMatches, &query);
    return matches;
}

int64_t Magnitude(int64_t value)
{
    return value < 0 ? -value : value;
}

void SortMatches(std::vector<Match>* matches, const FindOptions& options)
{
    if (options.sortGiven) {
        SortKey key = options.sortColumn | (options.sortDescending ? 0x100u : 0u);
        std::stable_sort(matches->begin(), matches->end(), [key](const Match& a, const Match& b) {
            return CompareRecordsBy(a.record, b.record, key, strcmp) < 0;
        });
        return;
    }
    std::stable_sort(matches->begin(), matches->end(), [](const Match& a, const Match& b) {
        if (Magnitude(a.delta) != Magnitude(b.delta))
            return Magnitude(a.delta) < Magnitude(b.delta);
        return RecordEnergy(a.record) < RecordEnergy(b.record);
    });
}

// --- Output ------------------------------------------------------------------

typedef std::vector<std::string> Row;

struct Table {
    Row headings;       // for table output
    Row keys;           // csv header and json keys
    std::vector<bool> numeric;  // json numbers rather than strings
    std::vector<Row> rows;
};

// Display width of UTF-8 text: continuation bytes take no column.
size_t DisplayWidth(const std::string& text)
{
    size_t width = 0;
    for (unsigned char c : text)
        width += (c & 0xC0) != 0x80;
    return width;
}

void PrintAligned(FILE* out, const Table& table)
{
    std::vector<size_t> widths;
    for (const std::string& heading : table.headings)
        widths.push_back(DisplayWidth(heading));
    for (const Row& row : table.rows)
        for (size_t i = 0; i < row.size(); i++)
            widths[i] = std::max(widths[i], DisplayWidth(row[i]));
    auto printRow = [&](const Row& row) {
        for (size_t i = 0; i < row.size(); i++) {
            bool last = i + 1 == row.size();
            fputs(row[i].c_str(), out);
            if (!last)
                fprintf(out, "%*s", (int)(widths[i] - DisplayWidth(row[i]) + 2), "");
        }
        fputc('\n', out);
    };
    printRow(table.headings);
    for (const Row& row : table.rows)
        printRow(row);
}

void PrintJsonString(FILE* out, const std::string& text)
{
    fputc('"', out);
    for (unsigned char c : text) {
        if (c == '"' || c == '\\')
            fprintf(out, "\\%c", c);
        else if (c < 0x20)
            fprintf(out, "\\u%04x", c);
        else
            fputc(c, out);
    }
    fputc('"', out);
}

void PrintCsvRows(FILE* out, const Table& table)
{
    for (const Row& row : table.rows) {
        for (size_t i = 0; i < row.size(); i++) {
            if (i > 0)
                fputc(',', out);
            WriteCsvField(out, row[i].c_str());
        }
        fputc('\n', out);
    }
}

void PrintJsonRows(FILE* out, const Table& table, bool* first)
{
    for (const Row& row : table.rows) {
        fputs(*first ? "\n  {" : ",\n  {", out);
        *first = false;
        for (size_t i = 0; i < row.size(); i++) {
            fprintf(out, "%s\"%s\": ", i > 0 ? ", " : "", table.keys[i].c_str());
            if (table.numeric[i])
                fputs(row[i].c_str() + (row[i][0] == '+'), out);  // JSON has no '+' sign
            else
                PrintJsonString(out, row[i]);
        }
        fputc('}', out);
    }
}

// Writes one answer; csv and json continue across answers (one header, one array).
struct Printer {
    FILE* out;
    OutputFormat format;
    bool started;
    bool firstJsonRow;
};

void StartOutput(Printer* printer, const Table& table)
{
    if (printer->started)
        return;
    printer->started = true;
    if (printer->format == FORMAT_CSV) {
        for (size_t i = 0; i < table.keys.size(); i++)
            fprintf(printer->out, "%s%s", i > 0 ? "," : "", table.keys[i].c_str());
        fputc('\n', printer->out);
    } else if (printer->format == FORMAT_JSON) {
        fputc('[', printer->out);
    }
}

void PrintAnswer(Printer* printer, const std::string& title, const Table& table)
{
    StartOutput(printer, table);
    if (printer->format == FORMAT_CSV) {
        PrintCsvRows(printer->out, table);
    } else if (printer->format == FORMAT_JSON) {
        PrintJsonRows(printer->out, table, &printer->firstJsonRow);
    } else {
        fprintf(printer->out, "%s\n", title.c_str());
        if (!table.rows.empty())
            PrintAligned(printer->out, table);
        fputc('\n', printer->out);
    }
}

void EndOutput(Printer* printer)
{
    if (printer->format == FORMAT_JSON && printer->started)
        fputs(printer->firstJsonRow ? "]\n" : "\n]\n", printer->out);
}

// The record's five display strings: element, line, formula, energy, detail code.
Row RecordFields(const EnergyRecord* record)
{
    char strings[RECORD_TEXT_BUFFER_SIZE];
    FormatRecord(record, strings);
    Row fields;
    const char* at = strings;
    for (int i = 0; i < RECORD_FIELD_COUNT; i++, at = NextString(at))
        fields.push_back(at);
    return fields;
}

std::string QueryTitle(const FindOptions& options, uint32_t measured, size_t shown, size_t found)
{
    uint32_t corrected = CorrectEnergy(measured, options.shift);
    std::string title = FormatHundredths(corrected, false) + " eV \xC2\xB1 " +
                        FormatHundredths(options.tolerance, false) + " eV";
    if (options.shift != 0)
        title += " (measured " + FormatHundredths(measured, false) + ", shift " +
                 FormatHundredths(options.shift, true) + ")";
    if (!options.element.empty())
        title += ", element " + options.element;
    title += ": " + std::to_string(found) + (found == 1 ? " match" : " matches");
    if (shown < found)
        title += ", first " + std::to_string(shown) + " shown";
    return title;
}

void AnswerEnergy(Printer* printer, const FindOptions& options, uint32_t measured,
                  std::vector<Match> matches)
{
    SortMatches(&matches, options);
    size_t shown = std::min(matches.size(), options.limit);
    Table table;
    table.headings = {"Element", "Line", "Formula", "Energy (eV)", "\xCE\x94 (eV)", "Details"};
    table.keys = {"measured_eV", "shift_eV", "element", "line", "formula",
                  "energy_eV",   "delta_eV", "detail_code"};
    table.numeric = {true, true, false, false, false, true, true, false};
    for (size_t i = 0; i < shown; i++) {
        Row fields = RecordFields(matches[i].record);
        Row row = {fields[0], fields[1], fields[2], fields[3],
                   FormatHundredths(matches[i].delta, true), fields[4]};
        if (printer->format != FORMAT_TABLE)
            row = {FormatHundredths(measured, false), FormatHundredths(options.shift, true),
                   row[0], row[1], row[2], row[3], row[4], row[5]};
        table.rows.push_back(row);
    }
    PrintAnswer(printer, QueryTitle(options, measured, shown, matches.size()), table);
}

// --- Several peaks against one compound ---------------------------------------

struct PeakMatch {
    const EnergyRecord* record;
    int64_t delta;
};

struct Compound {
    std::string formula;
    std::vector<PeakMatch> peaks;  // the closest record per peak, null when none
    int64_t totalDelta;
};

void AnswerPeaks(Printer* printer, const Database* db, const FindOptions& options)
{
    std::map<std::string, std::vector<PeakMatch>> byFormula;
    size_t peakCount = options.energies.size();
    std::vector<std::vector<Match>> matches = FindAllMatches(db, options, options.energies);
    for (size_t peak = 0; peak < peakCount; peak++) {
        for (const Match& match : matches[peak]) {
            std::vector<PeakMatch>& best = byFormula[RecordFormula(match.record)];
            best.resize(peakCount, PeakMatch{NULL, 0});
            PeakMatch& current = best[peak];
            if (current.record == NULL || Magnitude(match.delta) < Magnitude(current.delta))
                current = PeakMatch{match.record, match.delta};
        }
    }
    std::vector<Compound> compounds;
    for (const auto& entry : byFormula) {
        Compound compound = {entry.first, entry.second, 0};
        bool complete = true;
        for (const PeakMatch& peak : compound.peaks) {
            complete = complete && peak.record != NULL;
            compound.totalDelta += Magnitude(peak.delta);
        }
        if (complete)
            compounds.push_back(compound);
    }
    std::stable_sort(compounds.begin(), compounds.end(), [](const Compound& a, const Compound& b) {
        return a.totalDelta < b.totalDelta;
    });
    size_t shown = std::min(compounds.size(), options.limit);

    Table table;
    table.headings = {"Rank", "Formula", "\xCE\xA3|\xCE\x94| (eV)", "Peak (eV)", "Element",
                      "Line", "Energy (eV)", "\xCE\x94 (eV)", "Details"};
    table.keys = {"rank",    "formula",   "sum_abs_delta_eV", "peak_eV", "element",
                  "line",    "energy_eV", "delta_eV",         "detail_code"};
    table.numeric = {true, false, true, true, false, false, true, true, false};
    for (size_t i = 0; i < shown; i++) {
        for (size_t peak = 0; peak < peakCount; peak++) {
            const PeakMatch& match = compounds[i].peaks[peak];
            Row fields = RecordFields(match.record);
            table.rows.push_back({std::to_string(i + 1), compounds[i].formula,
                                  FormatHundredths(compounds[i].totalDelta, false),
                                  FormatHundredths(options.energies[peak], false), fields[0],
                                  fields[1], fields[3], FormatHundredths(match.delta, true),
                                  fields[4]});
        }
    }
    std::string title = std::to_string(peakCount) + " peaks \xC2\xB1 " +
                        FormatHundredths(options.tolerance, false) + " eV";
    if (options.shift != 0)
        title += " (shift " + FormatHundredths(options.shift, true) + ")";
    title += ": " + std::to_string(compounds.size()) +
             (compounds.size() == 1 ? " formula matches every peak" : " formulas match every peak");
    PrintAnswer(printer, title, table);
}

// --- Grouped statistics ---------------------------------------------------------

void AnswerGroups(Printer* printer, const FindOptions& options, uint32_t measured,
                  const std::vector<Match>& matches)
{
    // Key: formula, element, line; the energies of its matching records.
    std::map<std::vector<std::string>, std::vector<uint32_t>> groups;
    for (const Match& match : matches) {
        std::vector<std::string> key = {RecordFormula(match.record),
                                        RecordFields(match.record)[0], RecordLine(match.record)};
        groups[key].push_back(RecordEnergy(match.record));
    }
    std::vector<std::pair<std::vector<std::string>, std::vector<uint32_t>>> ordered(groups.begin(),
                                                                                  groups.end());
    std::stable_sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) {
        return a.second.size() > b.second.size();
    });
    size_t shown = std::min(ordered.size(), options.limit);
    Table table;
    table.headings = {"Formula", "Element", "Line", "Count", "Median", "Min", "Max", "Spread"};
    table.keys = {"formula", "element", "line", "count", "median_eV", "min_eV", "max_eV",
                  "spread_eV"};
    table.numeric = {false, false, false, true, true, true, true, true};
    for (size_t i = 0; i < shown; i++) {
        std::vector<uint32_t>& energies = ordered[i].second;
        std::sort(energies.begin(), energies.end());
        size_t n = energies.size();
        // Even counts: the mean of the two middle values, halves rounded up.
        uint64_t median = n % 2 ? energies[n / 2]
                                : ((uint64_t)energies[n / 2 - 1] + energies[n / 2] + 1) / 2;
        table.rows.push_back({ordered[i].first[0], ordered[i].first[1], ordered[i].first[2],
                              std::to_string(n), FormatHundredths((int64_t)median, false),
                              FormatHundredths(energies.front(), false),
                              FormatHundredths(energies.back(), false),
                              FormatHundredths(energies.back() - energies.front(), false)});
    }
    std::string title = QueryTitle(options, measured, shown, ordered.size());
    title.replace(title.rfind(": ") + 2, std::string::npos,
                  std::to_string(ordered.size()) + " groups");
    PrintAnswer(printer, title, table);
}

// --- Arguments -------------------------------------------------------------------

bool ParseSort(const char* text, FindOptions* options)
{
    static const char* const COLUMNS[] = {"element", "line", "formula", "energy", "details"};
    options->sortDescending = *text == '-';
    if (options->sortDescending)
        text++;
    for (unsigned i = 0; i < 5; i++) {
        if (strcmp(text, COLUMNS[i]) == 0) {
            options->sortColumn = i;
            options->sortGiven = true;
            return true;
        }
    }
    return false;
}

bool ParseEnergyList(const char* text, std::vector<uint32_t>* energies)
{
    std::string list = text;
    size_t start = 0;
    for (;;) {
        size_t comma = list.find(',', start);
        uint32_t value = 0;
        if (!ParseEnergyArgument(list.substr(start, comma - start).c_str(), &value))
            return false;
        energies->push_back(value);
        if (comma == std::string::npos)
            return energies->size() >= 2;
        start = comma + 1;
    }
}

// Returns an error message, or "" when the arguments are good.
std::string ParseArguments(int argc, char** argv, FindOptions* options)
{
    options->mode = MODE_SINGLE;
    options->fromInput = false;
    options->tolerance = 50;
    options->shift = 0;
    options->sortGiven = false;
    options->sortColumn = 0;
    options->sortDescending = false;
    options->format = FORMAT_TABLE;
    options->limit = SIZE_MAX;
    bool energyGiven = false;
    for (int i = 1; i < argc; i++) {
        std::string arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : NULL;
        bool takesValue = arg == "--tol" || arg == "--element" || arg == "--line" ||
                          arg == "--data" || arg == "--shift" || arg == "--sort" ||
                          arg == "--format" || arg == "--limit" || arg == "--peaks";
        if (takesValue && value == NULL)
            return arg + " needs a value";
        if (takesValue)
            i++;
        if (arg == "--tol") {
            if (!ParseEnergyArgument(value, &options->tolerance))
                return std::string("--tol: not a number: ") + value;
        } else if (arg == "--element") {
            options->element = value;
            size_t n = options->element.size();
            if (n < 1 || n > 2)
                return std::string("--element: not an element symbol: ") + value;
        } else if (arg == "--line") {
            options->lines.push_back(value);
        } else if (arg == "--data") {
            options->dataPath = value;
        } else if (arg == "--shift") {
            if (!ParseShiftArgument(value, &options->shift))
                return std::string("--shift: not a number: ") + value;
        } else if (arg == "--sort") {
            if (!ParseSort(value, options))
                return std::string("--sort: not a column: ") + value;
        } else if (arg == "--format") {
            std::string format = value;
            if (format == "table")
                options->format = FORMAT_TABLE;
            else if (format == "csv")
                options->format = FORMAT_CSV;
            else if (format == "json")
                options->format = FORMAT_JSON;
            else
                return "--format: table, csv or json, not " + format;
        } else if (arg == "--limit") {
            if (!ParseCount(value, &options->limit))
                return std::string("--limit: not a count: ") + value;
        } else if (arg == "--peaks") {
            options->mode = MODE_PEAKS;
            if (!ParseEnergyList(value, &options->energies))
                return std::string("--peaks: two or more energies separated by commas: ") + value;
        } else if (arg == "--group") {
            options->mode = MODE_GROUP;
        } else if (arg == "-" && !energyGiven) {
            options->fromInput = true;
            energyGiven = true;
        } else if (arg[0] != '-' && !energyGiven) {
            uint32_t energy = 0;
            if (!ParseEnergyArgument(arg.c_str(), &energy))
                return "not a number: " + arg;
            options->energies.push_back(energy);
            energyGiven = true;
        } else {
            return energyGiven && arg[0] != '-' ? "more than one energy: " + arg
                                                : "unknown option: " + arg;
        }
    }
    if (!options->lines.empty() && options->element.empty())
        return "--line needs --element";
    if (options->mode == MODE_PEAKS && energyGiven)
        return "--peaks takes its energies in its own list";
    if (options->mode != MODE_PEAKS && !energyGiven)
        return "no energy given";
    return "";
}

// --- The data file ---------------------------------------------------------------------

bool FileExists(const std::string& path)
{
    FILE* file = fopen(path.c_str(), "rb");
    if (file != NULL)
        fclose(file);
    return file != NULL;
}

std::string DefaultDataPath(const char* program)
{
    if (FileExists(DATABASE_FILE_NAME))
        return DATABASE_FILE_NAME;
    std::string beside = program;
    size_t slash = beside.find_last_of("/\\");
    if (slash == std::string::npos)
        return DATABASE_FILE_NAME;
    return beside.substr(0, slash + 1) + DATABASE_FILE_NAME;
}

// Opens the data file, or says on err why it cannot be used.
bool OpenDataFile(const std::string& path, Database* db, FILE* err)
{
    DatabaseCheck check = OpenDatabaseOrExplain(path.c_str(), db);
    if (db->records != NULL)
        return true;
    fprintf(err, "vantelix-find: %s: %s\n", path.c_str(), DescribeDatabaseStatus(check.status));
    return false;
}

// Reads one energy per line of in; blank lines are skipped, and a line that
// is not a number is reported and answered with nothing.
int ReadInputEnergies(FILE* in, FILE* err, std::vector<uint32_t>* energies)
{
    int status = EXIT_TOOL_OK;
    char line[256];
    for (unsigned number = 1; fgets(line, sizeof line, in) != NULL; number++) {
        line[strcspn(line, "\r\n")] = '\0';
        const char* text = line + strspn(line, " \t");
        if (*text == '\0')
            continue;
        uint32_t energy = 0;
        if (!ParseEnergyArgument(text, &energy)) {
            fprintf(err, "vantelix-find: input line %u: not a number: %s\n", number, text);
            status = EXIT_TOOL_BAD_DATA;
            continue;
        }
        energies->push_back(energy);
    }
    return status;
}

// Answers every energy, in the order given, from one walk over the records.
void AnswerEnergies(Printer* printer, const Database* db, const FindOptions& options,
                    const std::vector<uint32_t>& energies)
{
    std::vector<std::vector<Match>> matches = FindAllMatches(db, options, energies);
    for (size_t i = 0; i < energies.size(); i++) {
        if (options.mode == MODE_GROUP)
            AnswerGroups(printer, options, energies[i], matches[i]);
        else
            AnswerEnergy(printer, options, energies[i], std::move(matches[i]));
    }
}

}  // namespace

static int FindEnergies(int argc, char** argv, FILE* in, FILE* out, FILE* err)
{
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--help") == 0) {
            fputs(FIND_USAGE, out);
            return EXIT_TOOL_OK;
        }
    }
    FindOptions options;
    std::string problem = ParseArguments(argc, argv, &options);
    if (!problem.empty()) {
        fprintf(err, "vantelix-find: %s (see --help)\n", problem.c_str());
        return EXIT_TOOL_USAGE;
    }
    Database db;
    std::string path = options.dataPath.empty() ? DefaultDataPath(argv[0]) : options.dataPath;
    if (!OpenDataFile(path, &db, err))
        return EXIT_TOOL_BAD_DATA;

    int status = EXIT_TOOL_OK;
    Printer printer = {out, options.format, false, true};
    if (options.mode == MODE_PEAKS)
        AnswerPeaks(&printer, &db, options);
    else if (options.fromInput)
        status = ReadInputEnergies(in, err, &options.energies);
    if (options.mode != MODE_PEAKS)
        AnswerEnergies(&printer, &db, options, options.energies);
    EndOutput(&printer);
    CloseDatabase(&db);
    return status;
}

int RunFind(int argc, char** argv, FILE* in, FILE* out, FILE* err)
{
    return FinishOutput("vantelix-find", out, err, FindEnergies(argc, argv, in, out, err));
}
