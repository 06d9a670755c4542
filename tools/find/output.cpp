// vantelix-find's output formats, all made from one list of columns per mode.
// The table shows every text through EscapeForMessage, as messages do.
#include "output.h"

#include <stdint.h>

#include <algorithm>

#include <nlohmann/json.hpp>

#include "csv_records.h"
#include "database.h"
#include "matching.h"
#include "spectrum.h"
#include "text.h"

namespace
{

// The cells of one printed line. PrintAligned sizes its widths from the first Row, so no later one
// may hold more cells than that.
typedef std::vector<std::string> Row;

// Works in two passes, first the widest cell of each column, then the padded lines. shown must
// hold at least one Row, since the first is read unchecked; PrintTable always passes a heading
// row.
void PrintAligned(FILE* out, const std::vector<Row>& shown)
{
    std::vector<size_t> widths(shown.front().size(), 0);
    for (const Row& row : shown)
        for (size_t i = 0; i < row.size(); i++)
            widths[i] = std::max(widths[i], CountCharacters(row[i]));
    for (const Row& row : shown) {
        std::string text;
        for (size_t i = 0; i < row.size(); i++) {
            text += row[i];
            // The width is the column's maximum, so the subtraction cannot wrap below zero. In a
            // column 5 wide, a cell of 3 characters gets 5 - 3 + 2 = 4 spaces.
            if (i + 1 < row.size())
                text.append(widths[i] - CountCharacters(row[i]) + 2, ' ');
        }
        // On a line of nothing but spaces the search gives npos, and npos + 1 is 0, so the whole
        // line is erased.
        text.erase(text.find_last_not_of(' ') + 1); // an empty last column adds nothing
        fprintf(out, "%s\n", text.c_str());
    }
}

// The table's columns and their texts; a column that hides when empty is
// left out of an answer where no row fills it.
void PrintTable(Printer* printer, const std::vector<OutputRow>& rows)
{
    // cells[0] takes the headings and cells[i + 1] the texts of rows[i].
    std::vector<Row> cells(rows.size() + 1);
    for (const OutputColumn* column : printer->columns) {
        if (column->heading == NULL)
            continue;
        // A column's texts wait here because only after the last row is it known whether the
        // column is kept. Once kept, it adds a cell to every line, even an empty one, which keeps
        // the lines equally long.
        Row texts;
        bool filled = false;
        for (const OutputRow& row : rows) {
            printer->text.clear();
            column->fill(row, &printer->text);
            filled = filled || !printer->text.empty();
            texts.push_back(EscapeForMessage(printer->text));
        }
        if (!filled && (column->flags & COLUMN_HIDE_EMPTY))
            continue;
        cells[0].push_back(column->heading);
        for (size_t i = 0; i < rows.size(); i++)
            cells[i + 1].push_back(texts[i]);
    }
    if (!rows.empty())
        PrintAligned(printer->out, cells);
}

// One csv field as valid UTF-8, quoted where needed; plain ASCII text is
// written as it is, without copies: a batch's rows are most of its time. A
// NUL (a VAMAS label may hold one) is written as U+FFFD: CSV readers, the
// packer's among them, refuse the byte, and the field goes on after it.
void WriteCsvText(FILE* out, const std::string& text)
{
    // Bytes from 0x80 up end this scan whether char is signed or not: as negative values they fail
    // the first test, as positive ones the second.
    size_t at = 0;
    while (at < text.size() && text[at] >= 0x20 && text[at] < 0x7F && text[at] != ',' &&
           text[at] != '"')
        at++;
    // A NUL would have stopped the scan, so fputs writes the whole text here. Empty text also
    // takes this path and writes nothing.
    if (at == text.size()) {
        fputs(text.c_str(), out);
        return;
    }
    std::string field = TextAsUtf8(text);
    // WriteCsvField gets a C string, which would end at the first NUL. The replacement holds no
    // NUL itself, so the loop ends.
    for (size_t nul; (nul = field.find('\0')) != std::string::npos;)
        field.replace(nul, 1, "\xEF\xBF\xBD");
    WriteCsvField(out, field.c_str());
}

void PrintCsvRows(Printer* printer, const std::vector<OutputRow>& rows)
{
    for (const OutputRow& row : rows) {
        bool first = true;
        for (const OutputColumn* column : printer->columns) {
            // This test must stay the same as the one for the header in StartOutput, or values
            // would land under the wrong keys.
            if (column->key == NULL || (column->flags & COLUMN_NO_CSV) != 0)
                continue;
            if (!first)
                fputc(',', printer->out);
            first = false;
            printer->text.clear();
            column->fill(row, &printer->text);
            WriteCsvText(printer->out, printer->text);
        }
        fputc('\n', printer->out);
    }
}

std::string JsonString(const std::string& text)
{
    // The replace handler puts U+FFFD for bytes that are not valid UTF-8; the default handler
    // would throw on them.
    return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// "key": value for a column of a row.
std::string JsonMember(Printer* printer, const OutputColumn& column, const OutputRow& row)
{
    printer->text.clear();
    column.fill(row, &printer->text);
    const std::string& text = printer->text;
    std::string value;
    // The text goes into the JSON unquoted, so the fill of a COLUMN_NUMBER must give a valid JSON
    // number apart from a leading '+': "+0.30" becomes 0.30, and empty text becomes null.
    if (column.kind == COLUMN_NUMBER)
        value = text.empty() ? "null" : text[0] == '+' ? text.substr(1) : text; // no '+' in JSON
    else if (column.kind == COLUMN_NULLABLE_TEXT && text.empty())
        value = "null";
    else
        value = JsonString(text);
    return "\"" + std::string(column.key) + "\": " + value;
}

// The members of a row from its outer columns, or from the others.
std::string JsonMembers(Printer* printer, const OutputRow& row, bool outer)
{
    std::string members;
    for (const OutputColumn* column : printer->columns) {
        // Columns marked COLUMN_NO_CSV are not skipped here, so JSON still shows them.
        if (column->key == NULL || ((column->flags & COLUMN_OUTER) != 0) != outer)
            continue;
        members += (members.empty() ? "" : ", ") + JsonMember(printer, *column, row);
    }
    return members;
}

// The comma goes before an item, not after it, so no item needs to know whether it is the last.
// firstJsonItem carries over from one answer to the next, which keeps them all in one array.
void PrintJsonItem(Printer* printer, const std::string& members)
{
    fprintf(printer->out, "%s\n  {%s}", printer->firstJsonItem ? "" : ",", members.c_str());
    printer->firstJsonItem = false;
}

// An object per row; with outer columns, an object per run of rows that
// share them, holding those rows' other columns as its "peaks".
void PrintJsonRows(Printer* printer, const std::vector<OutputRow>& rows)
{
    bool nested = std::any_of(printer->columns.begin(), printer->columns.end(),
                              [](const OutputColumn* c) { return (c->flags & COLUMN_OUTER) != 0; });
    if (!nested) {
        for (const OutputRow& row : rows)
            PrintJsonItem(printer, JsonMembers(printer, row, false));
        return;
    }
    // Only neighbouring rows are joined: outer texts A, A, B, A give three objects, so rows that
    // belong together must arrive together. The row at start matches itself, so each pass moves on
    // by at least one row.
    for (size_t start = 0; start < rows.size();) {
        std::string outer = JsonMembers(printer, rows[start], true);
        std::string inner;
        size_t end = start;
        for (; end < rows.size() && JsonMembers(printer, rows[end], true) == outer; end++)
            inner += (end > start ? ",\n      {" : "\n      {") +
                     JsonMembers(printer, rows[end], false) + "}";
        PrintJsonItem(printer, outer + ", \"peaks\": [" + inner + "\n    ]");
        start = end;
    }
}

void AppendHundredths(std::string* text, int64_t value, bool withSign)
{
    *text += FormatHundredths(value, withSign);
}

} // namespace

// Must run before PrintAnswer. The printer keeps pointers into columns and the FILE itself, so
// both must outlive its use.
void StartOutput(Printer* printer, const FindOptions& options, FILE* out,
                 const OutputColumn* columns, size_t count)
{
    printer->out = out;
    printer->format = options.format;
    printer->columns.clear();
    // A column with both flags must pass both tests. Heights count as present in MODE_SPECTRUM
    // even when heightsGiven is false.
    for (size_t i = 0; i < count; i++)
        if ((options.kinetic || (columns[i].flags & COLUMN_WITH_KINETIC) == 0) &&
            (options.mode == MODE_SPECTRUM || options.heightsGiven ||
             (columns[i].flags & COLUMN_WITH_HEIGHTS) == 0))
            printer->columns.push_back(&columns[i]);
    printer->firstJsonItem = true;
    if (printer->format == FORMAT_CSV) {
        bool first = true;
        for (const OutputColumn* column : printer->columns) {
            if (column->key == NULL || (column->flags & COLUMN_NO_CSV) != 0)
                continue;
            fprintf(out, "%s%s", first ? "" : ",", column->key);
            first = false;
        }
        fputc('\n', out);
    } else if (printer->format == FORMAT_JSON) {
        // No newline follows, as each item begins with its own; with no items, EndOutput's bracket
        // makes this "[]".
        fputc('[', out);
    }
}

// The headline appears in the table format alone, where a blank line also ends each answer.
void PrintAnswer(Printer* printer, const std::string& headline, const std::vector<OutputRow>& rows)
{
    if (printer->format == FORMAT_CSV) {
        PrintCsvRows(printer, rows);
    } else if (printer->format == FORMAT_JSON) {
        PrintJsonRows(printer, rows);
    } else {
        fprintf(printer->out, "%s\n", EscapeForMessage(headline).c_str());
        PrintTable(printer, rows);
        fputc('\n', printer->out);
    }
}

// Call once after the last answer: it closes the JSON array, while the other formats need no
// ending. The FILE stays open.
void EndOutput(Printer* printer)
{
    if (printer->format == FORMAT_JSON)
        fputs(printer->firstJsonItem ? "]\n" : "\n]\n", printer->out);
}

std::string SourceText(const FindOptions& options)
{
    std::string text = "photon " + FormatHundredths(options.photonEnergy, false) + " eV";
    if (options.workFunctionGiven)
        text += ", work function " + FormatHundredths(options.workFunction, false) + " eV";
    return text;
}

std::string ShiftText(const FindOptions& options)
{
    return "shift " + FormatHundredths(options.shift, true) + " eV";
}

// A shift of 0 counts as not applied. With no kinetic energies, a shift of -50 hundredths gives
// just "shift -0.50 eV", without a leading comma.
std::string CorrectionsText(const FindOptions& options)
{
    std::string text = options.kinetic ? "kinetic energies, " + SourceText(options) : "";
    if (options.shift != 0)
        text += (text.empty() ? "" : ", ") + ShiftText(options);
    return text;
}

// --- Columns more than one mode shows -------------------------------------------

void FillMeasured(const OutputRow& row, std::string* text)
{
    // Takes the shift back off: corrected 28450 with a shift of -50 gives 28500, shown as 285.00.
    // The cast makes the subtraction signed, as corrected is unsigned and could otherwise wrap.
    AppendHundredths(text, (int64_t)row.corrected - row.options->shift, false);
}

void FillKinetic(const OutputRow& row, std::string* text)
{
    AppendHundredths(text, row.given, false);
}

void FillShift(const OutputRow& row, std::string* text)
{
    AppendHundredths(text, row.options->shift, true);
}

void FillElement(const OutputRow& row, std::string* text)
{
    // Without a record the text stays empty, as in the other record fills below; the output then
    // shows an empty cell or field, or null in JSON where the column's kind allows it.
    if (row.record != NULL)
        *text += ElementSymbol(RecordElementKey(row.record));
}

void FillLine(const OutputRow& row, std::string* text)
{
    if (row.record != NULL)
        *text += RecordLine(row.record);
}

void FillFormula(const OutputRow& row, std::string* text)
{
    if (row.record != NULL)
        *text += RecordFormula(row.record);
}

void FillEnergy(const OutputRow& row, std::string* text)
{
    if (row.record != NULL)
        AppendHundredths(text, RecordEnergy(row.record), false);
}

void FillDelta(const OutputRow& row, std::string* text)
{
    // delta is measured against a record, so without one there is no number to show. A record at
    // 28500 against a corrected 28470 gives +30 hundredths, shown with its sign.
    if (row.record != NULL)
        AppendHundredths(text, row.delta, true);
}

void FillDetails(const OutputRow& row, std::string* text)
{
    if (row.record == NULL)
        return;
    char code[16];
    FormatDetailCode(RecordDetailCode(row.record), code);
    *text += code;
}

void FillRank(const OutputRow& row, std::string* text)
{
    if (row.rank != 0)
        *text += std::to_string(row.rank);
}

void FillHeight(const OutputRow& row, std::string* text)
{
    // An energy given without heights leaves the text empty, so no made-up 0 is shown.
    if (row.peak == NULL && !row.options->heightsGiven)
        return;
    // Counts to the count; small normalised values keep their digits, and
    // values past any count their exponent.
    double height = row.peak != NULL ? row.peak->height : row.height;
    char number[32];
    // The format is chosen by size without sign, so -2500 is written like 2500.
    double magnitude = height < 0 ? -height : height;
    // For example, 2.5e9 gives "2.5e+09", 12345.6 gives "12346", 12.3456 gives "12.35" and
    // 0.012345 gives "0.0123". "%.0f" is used only below 1e9, so its digits fit number easily.
    snprintf(number, sizeof number,
             magnitude >= 1e9    ? "%.4g"
             : magnitude >= 1000 ? "%.0f"
             : magnitude >= 1    ? "%.4g"
                                 : "%.3g",
             height);
    *text += number;
}
