// vantelix-find's answers for single energies, batches, groups and peak lists.
#include "answers.h"

#include <algorithm>
#include <map>
#include <string>

#include "partners.h"

namespace {

const char PARTNER_FOUND_MARK[] = " \xE2\x9C\x93 ";   // check mark
const char PARTNER_MISSING_MARK[] = " \xE2\x9C\x97";  // ballot x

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

void AddColumns(Columns* columns, std::initializer_list<std::pair<const char*, bool>> added)
{
    for (const auto& column : added) {
        columns->keys.push_back(column.first);
        columns->numeric.push_back(column.second);
    }
}

void AddPartnerColumns(Columns* columns)
{
    AddColumns(columns,
               {{"partner_line", false}, {"partner_expected_eV", true}, {"partner_found_eV", true}});
}

// partner_line, partner_expected_eV, partner_found_eV.
Row PartnerFields(const PartnerEvidence& evidence)
{
    if (!evidence.exists)
        return {"", "", ""};
    return {evidence.line, FormatHundredths(evidence.expected, false),
            evidence.found ? FormatHundredths(evidence.foundEnergy, false) : ""};
}

// "2p1/2 @ 720.00 ✓ 720.10": the partner as the table shows it; with no
// other energy to look at (a single energy) only where it is expected.
std::string PartnerText(const PartnerEvidence& evidence, bool looked)
{
    if (!evidence.exists)
        return "";
    std::string text = evidence.line + " @ " + FormatHundredths(evidence.expected, false);
    if (evidence.found)
        return text + PARTNER_FOUND_MARK + FormatHundredths(evidence.foundEnergy, false);
    return looked ? text + PARTNER_MISSING_MARK : text;
}

void AppendRow(Row* row, const Row& more)
{
    row->insert(row->end(), more.begin(), more.end());
}

// The table's partner column, only in answers where some record has one.
void AddPartnerColumn(Table* table, const std::vector<std::string>& partners)
{
    bool any = std::any_of(partners.begin(), partners.end(),
                           [](const std::string& text) { return !text.empty(); });
    if (!any)
        return;
    table->headings.push_back("Partner");
    for (size_t i = 0; i < table->rows.size(); i++)
        table->rows[i].push_back(partners[i]);
}

struct BatchContext {
    Printer* printer;
    const Database* db;
    const MatchRule* rule;
    const std::vector<GivenEnergy>* energies;
    const PeakIndex* peaks;  // null for a single energy
    PartnerTable partners;
};

// Csv rows written straight out: a batch's answers are most of its time.
void WriteMatchesCsv(BatchContext* batch, size_t index, const std::vector<Match>& matches,
                     size_t shown)
{
    const FindOptions& options = *batch->rule->options;
    const GivenEnergy& energy = (*batch->energies)[index];
    FILE* out = batch->printer->out;
    std::string start;
    if (options.kinetic)
        start = FormatHundredths(energy.given, false) + ",";
    start += FormatHundredths((int64_t)energy.corrected - options.shift, false) + "," +
             FormatHundredths(options.shift, true) + ",";
    char strings[RECORD_TEXT_BUFFER_SIZE];
    for (size_t i = 0; i < shown; i++) {
        const EnergyRecord* record = matches[i].record;
        FormatRecord(record, strings);
        const char* element = strings;
        const char* line = NextString(element);
        const char* formula = NextString(line);
        const char* energyText = NextString(formula);
        const char* detail = NextString(energyText);
        fputs(start.c_str(), out);
        WriteCsvText(out, element);
        fputc(',', out);
        WriteCsvText(out, line);
        fputc(',', out);
        WriteCsvText(out, formula);
        fprintf(out, ",%s,%s,", energyText, FormatHundredths(matches[i].delta, true).c_str());
        WriteCsvText(out, detail);
        PartnerEvidence evidence = WeighPartner(batch->partners, batch->peaks, matches[i],
                                                energy.corrected, index, options.tolerance, NULL);
        Row partner = PartnerFields(evidence);
        fputc(',', out);
        WriteCsvText(out, partner[0].c_str());
        fprintf(out, ",%s,%s\n", partner[1].c_str(), partner[2].c_str());
    }
}

void AnswerEnergy(BatchContext* batch, size_t index, std::vector<Match> matches)
{
    const FindOptions& options = *batch->rule->options;
    const GivenEnergy& energy = (*batch->energies)[index];
    SortMatches(&matches, options);
    size_t shown = std::min(matches.size(), options.limit);
    if (batch->printer->format == FORMAT_CSV) {
        WriteMatchesCsv(batch, index, matches, shown);
        return;
    }
    Table table;
    table.headings = {"Element", "Line", "Formula", "Energy (eV)", "\xCE\x94 (eV)", "Details"};
    std::vector<Row> dataRows;
    std::vector<std::string> partnerTexts;
    for (size_t i = 0; i < shown; i++) {
        Row fields = RecordFields(matches[i].record);
        PartnerEvidence evidence =
            WeighPartner(batch->partners, batch->peaks, matches[i], energy.corrected, index,
                         options.tolerance, NULL);
        std::string delta = FormatHundredths(matches[i].delta, true);
        table.rows.push_back({fields[0], fields[1], fields[2], fields[3], delta, fields[4]});
        partnerTexts.push_back(PartnerText(evidence, batch->peaks != NULL));
        Row data;
        if (options.kinetic)
            data.push_back(FormatHundredths(energy.given, false));
        int64_t measured = (int64_t)energy.corrected - options.shift;
        AppendRow(&data, {FormatHundredths(measured, false), FormatHundredths(options.shift, true),
                          fields[0], fields[1], fields[2], fields[3], delta, fields[4]});
        AppendRow(&data, PartnerFields(evidence));
        dataRows.push_back(data);
    }
    AddPartnerColumn(&table, partnerTexts);
    std::string title = EnergyTitle(options, energy);
    if (!options.element.empty())
        title += ", element " + ElementShown(*batch->rule);
    title += ": " + std::to_string(matches.size()) + (matches.size() == 1 ? " match" : " matches");
    if (shown < matches.size())
        title += ", first " + std::to_string(shown) + " shown";
    PrintAnswer(batch->printer, title, table, dataRows);
}

void AnswerGroups(BatchContext* batch, size_t index, const std::vector<Match>& matches)
{
    const FindOptions& options = *batch->rule->options;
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
    std::string title = EnergyTitle(options, (*batch->energies)[index]);
    if (!options.element.empty())
        title += ", element " + ElementShown(*batch->rule);
    title += ": " + std::to_string(ordered.size()) + " groups";
    if (shown < ordered.size())
        title += ", first " + std::to_string(shown) + " shown";
    PrintAnswer(batch->printer, title, table, table.rows);
}

// The partners of the records each answer will show.
void FindShownPartners(BatchContext* batch, std::vector<std::vector<Match>>* matches)
{
    const FindOptions& options = *batch->rule->options;
    for (std::vector<Match>& answer : *matches)
        SortMatches(&answer, options);
    // A record matching several energies is looked for once, and the table
    // keeps what earlier chunks found.
    FindPartnerRecords(batch->db, *matches, options.limit, &batch->partners);
}

// The energies of the next walk: as many as the last walk's matches per
// energy say will fill three quarters of the budget, so that a walk is
// seldom given up, and never more than a chunk.
size_t SizeNextChunk(size_t count, size_t held, size_t budget)
{
    size_t perEnergy = (held + count - 1) / count;  // rounded up, 0 when none matched
    size_t energies = perEnergy == 0 ? (size_t)FIND_CHUNK_ENERGIES : budget / 4 * 3 / perEnergy;
    return std::min<size_t>(std::max<size_t>(energies, 1), FIND_CHUNK_ENERGIES);
}

}  // namespace

Columns MatchColumns(const FindOptions& options)
{
    Columns columns;
    if (options.kinetic)
        AddColumns(&columns, {{"kinetic_eV", true}});
    AddColumns(&columns, {{"measured_eV", true},
                          {"shift_eV", true},
                          {"element", false},
                          {"line", false},
                          {"formula", false},
                          {"energy_eV", true},
                          {"delta_eV", true},
                          {"detail_code", false}});
    AddPartnerColumns(&columns);
    return columns;
}

Columns GroupColumns()
{
    Columns columns;
    AddColumns(&columns, {{"formula", false},
                          {"element", false},
                          {"line", false},
                          {"count", true},
                          {"median_eV", true},
                          {"min_eV", true},
                          {"max_eV", true},
                          {"spread_eV", true}});
    return columns;
}

Columns PeakColumns(const FindOptions& options)
{
    Columns columns;
    AddColumns(&columns, {{"rank", true}, {"formula", false}, {"sum_abs_delta_eV", true}});
    if (options.kinetic)
        AddColumns(&columns, {{"kinetic_eV", true}});
    AddColumns(&columns, {{"peak_eV", true},
                          {"element", false},
                          {"line", false},
                          {"energy_eV", true},
                          {"delta_eV", true},
                          {"detail_code", false}});
    AddPartnerColumns(&columns);
    return columns;
}

std::string EnergyTitle(const FindOptions& options, const GivenEnergy& energy)
{
    std::string title = FormatHundredths(energy.corrected, false) + " eV \xC2\xB1 " +
                        FormatHundredths(options.tolerance, false) + " eV";
    int64_t measured = (int64_t)energy.corrected - options.shift;
    if (options.kinetic) {
        title += " (kinetic " + FormatHundredths(energy.given, false) + " eV, photon " +
                 FormatHundredths(options.photonEnergy, false) + " eV";
        if (options.workFunction != 0)
            title += ", work function " + FormatHundredths(options.workFunction, false) + " eV";
        title += ": binding " + FormatHundredths(measured, false) + " eV";
        if (options.shift != 0)
            title += ", shift " + FormatHundredths(options.shift, true);
        title += ")";
    } else if (options.shift != 0) {
        title += " (measured " + FormatHundredths(measured, false) + ", shift " +
                 FormatHundredths(options.shift, true) + ")";
    }
    return title;
}

void AnswerBatch(Printer* printer, const Database* db, const MatchRule& rule,
                 const std::vector<GivenEnergy>& energies)
{
    AnswerBatchWithin(printer, db, rule, energies, FIND_MATCH_BUDGET);
}

void AnswerBatchWithin(Printer* printer, const Database* db, const MatchRule& rule,
                       const std::vector<GivenEnergy>& energies, size_t budget)
{
    const FindOptions& options = *rule.options;
    PeakIndex peaks;
    std::vector<uint32_t> corrected;
    corrected.reserve(energies.size());
    for (const GivenEnergy& energy : energies)
        corrected.push_back(energy.corrected);
    if (energies.size() > 1)
        BuildPeakIndex(corrected, &peaks);
    BatchContext batch = {printer, db, &rule, &energies, energies.size() > 1 ? &peaks : NULL, {}};
    size_t chunk = FIND_CHUNK_ENERGIES;
    std::vector<std::vector<Match>> matches;
    for (size_t begin = 0; begin < energies.size();) {
        size_t count = std::min(chunk, energies.size() - begin);
        if (!CollectMatches(db, rule, &corrected[begin], count, count > 1 ? budget : SIZE_MAX,
                            &matches)) {
            chunk = std::max<size_t>(1, count / 2);
            continue;
        }
        size_t held = 0;
        for (const std::vector<Match>& answer : matches)
            held += answer.size();
        chunk = SizeNextChunk(count, held, budget);
        if (options.mode != MODE_GROUP)
            FindShownPartners(&batch, &matches);
        for (size_t i = 0; i < count; i++) {
            std::vector<Match> answer = std::move(matches[i]);  // freed once answered
            if (options.mode == MODE_GROUP)
                AnswerGroups(&batch, begin + i, answer);
            else
                AnswerEnergy(&batch, begin + i, std::move(answer));
        }
        begin += count;
    }
}

// --- Several peaks against one compound ---------------------------------------

namespace {

struct Compound {
    std::string formula;
    std::vector<Match> peaks;  // the closest record per peak, null when none
    int64_t totalDelta;
};

std::vector<Compound> RankCompounds(const std::vector<std::vector<Match>>& matches)
{
    size_t peakCount = matches.size();
    std::map<std::string, std::vector<Match>> byFormula;
    for (size_t peak = 0; peak < peakCount; peak++) {
        for (const Match& match : matches[peak]) {
            std::vector<Match>& best = byFormula[RecordFormula(match.record)];
            best.resize(peakCount, Match{NULL, 0, 0});
            Match& current = best[peak];
            if (current.record == NULL || Magnitude(match.delta) < Magnitude(current.delta))
                current = match;
        }
    }
    std::vector<Compound> compounds;
    for (const auto& entry : byFormula) {
        Compound compound = {entry.first, entry.second, 0};
        bool complete = true;
        for (const Match& peak : compound.peaks) {
            complete = complete && peak.record != NULL;
            compound.totalDelta += Magnitude(peak.delta);
        }
        if (complete)
            compounds.push_back(compound);
    }
    std::stable_sort(compounds.begin(), compounds.end(), [](const Compound& a, const Compound& b) {
        return a.totalDelta < b.totalDelta;
    });
    return compounds;
}

}  // namespace

void AnswerPeaks(Printer* printer, const Database* db, const MatchRule& rule,
                 const std::vector<GivenEnergy>& peaks)
{
    const FindOptions& options = *rule.options;
    std::vector<uint32_t> corrected;
    for (const GivenEnergy& peak : peaks)
        corrected.push_back(peak.corrected);
    std::vector<std::vector<Match>> matches;
    CollectMatches(db, rule, corrected.data(), corrected.size(), SIZE_MAX, &matches);
    std::vector<Compound> compounds = RankCompounds(matches);
    matches.clear();
    size_t shown = std::min(compounds.size(), options.limit);

    PeakIndex index;
    BuildPeakIndex(corrected, &index);
    PartnerTable partners;
    std::vector<std::vector<Match>> shownPeaks;
    for (size_t i = 0; i < shown; i++)
        shownPeaks.push_back(compounds[i].peaks);
    FindPartnerRecords(db, shownPeaks, SIZE_MAX, &partners);

    Table table;
    table.headings = {"Rank", "Formula", "\xCE\xA3|\xCE\x94| (eV)", "Peak (eV)", "Element",
                      "Line", "Energy (eV)", "\xCE\x94 (eV)", "Details"};
    std::vector<Row> dataRows;
    std::vector<std::string> partnerTexts;
    for (size_t i = 0; i < shown; i++) {
        for (size_t peak = 0; peak < peaks.size(); peak++) {
            const Match& match = compounds[i].peaks[peak];
            Row fields = RecordFields(match.record);
            PartnerEvidence evidence = WeighPartner(partners, &index, match,
                                                    corrected[peak], peak, options.tolerance, NULL);
            int64_t measured = (int64_t)corrected[peak] - options.shift;
            Row row = {std::to_string(i + 1), compounds[i].formula,
                       FormatHundredths(compounds[i].totalDelta, false),
                       FormatHundredths(measured, false), fields[0], fields[1], fields[3],
                       FormatHundredths(match.delta, true), fields[4]};
            table.rows.push_back(row);
            partnerTexts.push_back(PartnerText(evidence, true));
            if (options.kinetic)
                row.insert(row.begin() + 3, FormatHundredths(peaks[peak].given, false));
            AppendRow(&row, PartnerFields(evidence));
            dataRows.push_back(row);
        }
    }
    AddPartnerColumn(&table, partnerTexts);
    std::string title = std::to_string(peaks.size()) + " peaks \xC2\xB1 " +
                        FormatHundredths(options.tolerance, false) + " eV";
    if (options.kinetic)
        title += " (kinetic energies, photon " + FormatHundredths(options.photonEnergy, false) +
                 " eV)";
    if (options.shift != 0)
        title += " (shift " + FormatHundredths(options.shift, true) + ")";
    title += ": " + std::to_string(compounds.size()) +
             (compounds.size() == 1 ? " formula matches every peak" : " formulas match every peak");
    PrintAnswer(printer, title, table, dataRows);
}
