// Surveys: elements ranked by the peaks they explain and the spin-orbit
// partners those peaks show or lack.
//
// An element's score on the peaks still free: for each peak, its record of
// the element that counts most (ties: the smaller |delta|) counts
//   +2 when the record's partner is found among the free peaks (not the peak
//      itself) within the tolerance of its expected position,
//   +1 when the record has no partner, or the partner is expected outside the
//      survey (lowest peak - tol to highest peak + tol),
//      A partner expected within the tolerance of the record's own peak (an
//      unresolved doublet such as Si 2p) is under that peak: +1.
//    0 when the partner is expected inside the survey and no free peak is there.
// The best element (score, then peaks explained, then smaller sum of |delta|,
// then symbol) takes every peak it explains; the others are scored again. Scores only fall as peaks are taken, so an element whose stored
// score is beaten by another's need not be scored again yet (a lazy greedy).
#include "surveys.h"

#include <string.h>

#include <algorithm>
#include <map>
#include <queue>

#include "partners.h"
#include "picture.h"

namespace {

// A record of an element matching a peak, with what is fixed about its partner.
struct Candidate {
    size_t peak;
    const EnergyRecord* record;
    int64_t delta;
    const EnergyRecord* partner;  // null when the record has none
    bool partnerInside;           // expected inside the survey's range
    int64_t expected;
};

struct ElementCandidates {
    unsigned elementKey;
    std::vector<Candidate> candidates;  // by peak
};

// The score of an element and the order of ranking.
struct ElementScore {
    int score;
    size_t counted;
    int64_t sumDelta;
    unsigned elementKey;
};

bool Outranks(const ElementScore& a, const ElementScore& b)
{
    if (a.score != b.score)
        return a.score > b.score;
    if (a.counted != b.counted)
        return a.counted > b.counted;
    if (a.sumDelta != b.sumDelta)
        return a.sumDelta < b.sumDelta;
    return a.elementKey < b.elementKey;
}

struct SurveyState {
    const std::vector<uint32_t>* peaks;
    PeakIndex index;
    FreePeaks freePeaks;  // the peaks not taken
    std::vector<bool> taken;
    uint32_t tolerance;
};

// The nearest free peak within the tolerance of expected, never own.
bool FindFreePeak(const SurveyState& state, int64_t expected, size_t own, size_t* found)
{
    size_t place = 0;
    if (!FindNearestPeak(state.index, &state.freePeaks, expected, state.tolerance, own, &place))
        return false;
    *found = state.index.sorted[place].second;
    return true;
}

std::string PeakText(const SurveyState& state, size_t peak)
{
    return FormatHundredths((*state.peaks)[peak], false);
}

// What a candidate counts for now, with its evidence in words.
int WeighCandidate(const SurveyState& state, const Candidate& candidate, std::string* evidence)
{
    if (candidate.partner == NULL) {
        if (evidence != NULL) {
            std::string partner = PartnerLineText(RecordLine(candidate.record));
            *evidence = partner.empty() ? "no spin-orbit partner"
                                        : "partner " + partner + " not in the data file";
        }
        return 1;
    }
    size_t found = 0;
    std::string expected = FormatHundredths(candidate.expected, false);
    if (FindFreePeak(state, candidate.expected, candidate.peak, &found)) {
        if (evidence != NULL)
            *evidence = std::string(RecordLine(candidate.partner)) + " partner found at " + PeakText(state, found);
        return 2;
    }
    int64_t own = (*state.peaks)[candidate.peak];
    if (Magnitude(candidate.expected - own) <= state.tolerance) {
        if (evidence != NULL)
            *evidence = "partner " + std::string(RecordLine(candidate.partner)) + " expected at " + expected +
                        ": under the same peak";
        return 1;
    }
    if (!candidate.partnerInside) {
        if (evidence != NULL)
            *evidence = "partner " + std::string(RecordLine(candidate.partner)) + " expected at " + expected +
                        ": outside the survey";
        return 1;
    }
    if (evidence != NULL)
        *evidence = "partner " + std::string(RecordLine(candidate.partner)) + " expected at " + expected + ": no peak";
    return 0;
}

// The element's best candidate per free peak, scored.
ElementScore ScoreElement(const SurveyState& state, const ElementCandidates& element,
                          std::vector<const Candidate*>* chosen)
{
    ElementScore score = {0, 0, 0, element.elementKey};
    const std::vector<Candidate>& candidates = element.candidates;
    for (size_t i = 0; i < candidates.size();) {
        size_t peak = candidates[i].peak;
        const Candidate* best = NULL;
        int bestWeight = -1;
        for (; i < candidates.size() && candidates[i].peak == peak; i++) {
            if (state.taken[peak])
                continue;
            int weight = WeighCandidate(state, candidates[i], NULL);
            if (weight > bestWeight ||
                (weight == bestWeight && Magnitude(candidates[i].delta) < Magnitude(best->delta))) {
                best = &candidates[i];
                bestWeight = weight;
            }
        }
        if (best == NULL)
            continue;
        score.score += bestWeight;
        score.counted++;
        score.sumDelta += Magnitude(best->delta);
        if (chosen != NULL)
            chosen->push_back(best);
    }
    return score;
}

std::vector<ElementCandidates> GatherCandidates(const Database* db, const MatchRule& rule,
                                                const SurveyState& state)
{
    const std::vector<uint32_t>& peaks = *state.peaks;
    std::vector<std::vector<Match>> matches;
    CollectMatches(db, rule, peaks.data(), peaks.size(), SIZE_MAX, &matches);
    // The same record may match several peaks: its partner is looked for once.
    PartnerTable partners;
    FindPartnerRecords(db, matches, SIZE_MAX, &partners);
    int64_t low = (int64_t)state.index.sorted.front().first - state.tolerance;
    int64_t high = (int64_t)state.index.sorted.back().first + state.tolerance;

    std::map<unsigned, ElementCandidates> byElement;
    for (size_t peak = 0; peak < peaks.size(); peak++) {
        for (const Match& match : matches[peak]) {
            const EnergyRecord* partner = PartnerOf(partners, match.ordinal);
            int64_t expected = partner == NULL ? 0
                                               : (int64_t)peaks[peak] + RecordEnergy(partner) -
                                                     RecordEnergy(match.record);
            Candidate candidate = {peak,    match.record, match.delta, partner,
                                   expected >= low && expected <= high, expected};
            ElementCandidates& element = byElement[RecordElementKey(match.record)];
            element.elementKey = RecordElementKey(match.record);
            element.candidates.push_back(candidate);
        }
    }
    std::vector<ElementCandidates> elements;
    for (auto& entry : byElement)
        elements.push_back(std::move(entry.second));
    return elements;
}

struct QueuedElement {
    ElementScore score;
    size_t element;
    size_t round;  // the round its score was computed in
};

struct QueueOrder {
    bool operator()(const QueuedElement& a, const QueuedElement& b) const
    {
        return Outranks(b.score, a.score);
    }
};

}  // namespace

Survey RankSurvey(const Database* db, const MatchRule& rule, const std::vector<uint32_t>& peaks)
{
    Survey survey;
    if (peaks.empty())
        return survey;
    SurveyState state;
    state.peaks = &peaks;
    BuildPeakIndex(peaks, &state.index);
    FreeEveryPeak(state.index, &state.freePeaks);
    state.taken.assign(peaks.size(), false);
    state.tolerance = rule.options->tolerance;
    std::vector<ElementCandidates> elements = GatherCandidates(db, rule, state);

    std::priority_queue<QueuedElement, std::vector<QueuedElement>, QueueOrder> queue;
    for (size_t i = 0; i < elements.size(); i++)
        queue.push({ScoreElement(state, elements[i], NULL), i, 0});
    size_t round = 0;
    while (!queue.empty() && survey.elements.size() < rule.options->limit) {
        QueuedElement top = queue.top();
        queue.pop();
        if (top.round != round) {
            top.score = ScoreElement(state, elements[top.element], NULL);
            top.round = round;
            if (top.score.score > 0)
                queue.push(top);
            continue;
        }
        if (top.score.score <= 0)
            break;
        std::vector<const Candidate*> chosen;
        ScoreElement(state, elements[top.element], &chosen);
        SurveyElement element = {top.score.elementKey, top.score.score, {}};
        for (const Candidate* candidate : chosen) {
            SurveyPeak peak = {candidate->peak, candidate->record, candidate->delta, 0, "",
                               candidate->partner != NULL, candidate->expected};
            peak.contribution = WeighCandidate(state, *candidate, &peak.evidence);
            element.peaks.push_back(peak);
        }
        for (const SurveyPeak& peak : element.peaks) {
            state.taken[peak.peak] = true;
            TakePeak(&state.freePeaks, peak.peak);
        }
        survey.elements.push_back(element);
        round++;
    }
    for (size_t peak = 0; peak < peaks.size(); peak++)
        if (!state.taken[peak])
            survey.unexplained.push_back(peak);
    return survey;
}

Columns SurveyColumns(const FindOptions& options)
{
    Columns columns;
    columns.keys = {"rank", "element", "score"};
    columns.numeric = {true, false, true};
    if (options.kinetic) {
        columns.keys.push_back("kinetic_eV");
        columns.numeric.push_back(true);
    }
    for (const char* key : {"measured_eV", "line", "energy_eV", "delta_eV", "evidence"}) {
        columns.keys.push_back(key);
        columns.numeric.push_back(strcmp(key, "line") != 0 && strcmp(key, "evidence") != 0);
    }
    return columns;
}

namespace {

std::string SymbolText(unsigned elementKey)
{
    std::string symbol(1, (char)(elementKey & 0xFF));
    if ((elementKey >> 8) != 0)
        symbol += (char)(elementKey >> 8);
    return symbol;
}

// measured_eV (with kinetic_eV before it), line, energy_eV, delta_eV, evidence.
Row PeakFields(const FindOptions& options, const GivenEnergy& given, const SurveyPeak* peak)
{
    Row fields;
    if (options.kinetic)
        fields.push_back(FormatHundredths(given.given, false));
    fields.push_back(FormatHundredths((int64_t)given.corrected - options.shift, false));
    if (peak == NULL || peak->record == NULL) {
        fields.insert(fields.end(), {"", "", "", "unexplained"});
        return fields;
    }
    char energy[16];
    FormatEnergy(RecordEnergy(peak->record), energy);
    fields.insert(fields.end(), {RecordLine(peak->record), energy,
                                 FormatHundredths(peak->delta, true), peak->evidence});
    return fields;
}

std::string SurveyTitle(const FindOptions& options, const Survey& survey, size_t peakCount)
{
    std::string title = "Survey of " + std::to_string(peakCount) +
                        (peakCount == 1 ? " peak" : " peaks") + " \xC2\xB1 " +
                        FormatHundredths(options.tolerance, false) + " eV";
    if (options.kinetic)
        title += " (kinetic energies, photon " + FormatHundredths(options.photonEnergy, false) +
                 " eV, work function " + FormatHundredths(options.workFunction, false) + " eV)";
    if (options.shift != 0)
        title += " (shift " + FormatHundredths(options.shift, true) + ")";
    size_t elements = survey.elements.size();
    title += ": " + std::to_string(elements) + (elements == 1 ? " element, " : " elements, ") +
             std::to_string(survey.unexplained.size()) + " unexplained";
    return title;
}

void PrintSurveyRows(const FindOptions& options, const Survey& survey,
                     const std::vector<GivenEnergy>& peaks, FILE* out)
{
    Printer printer;
    StartOutput(&printer, options.format, out, SurveyColumns(options));
    Table table;
    table.headings = {"Rank", "Element", "Score"};
    if (options.kinetic)
        table.headings.push_back("KE (eV)");
    for (const char* heading : {"Peak (eV)", "Line", "Energy (eV)", "\xCE\x94 (eV)", "Evidence"})
        table.headings.push_back(heading);
    for (size_t rank = 0; rank < survey.elements.size(); rank++) {
        const SurveyElement& element = survey.elements[rank];
        for (const SurveyPeak& peak : element.peaks) {
            Row row = {std::to_string(rank + 1), SymbolText(element.elementKey),
                       std::to_string(element.score)};
            Row fields = PeakFields(options, peaks[peak.peak], &peak);
            row.insert(row.end(), fields.begin(), fields.end());
            table.rows.push_back(row);
        }
    }
    for (size_t peak : survey.unexplained) {
        Row row = {"", "", ""};
        Row fields = PeakFields(options, peaks[peak], NULL);
        row.insert(row.end(), fields.begin(), fields.end());
        table.rows.push_back(row);
    }
    PrintAnswer(&printer, SurveyTitle(options, survey, peaks.size()), table, table.rows);
    EndOutput(&printer);
}

// json: one object per element with its peaks, then one for the peaks no
// element explains, whose rank, element and score are null.
std::string JsonPeaks(const FindOptions& options, const std::vector<GivenEnergy>& peaks,
                      const std::vector<const SurveyPeak*>& items, const std::vector<size_t>& indices)
{
    Columns columns = SurveyColumns(options);
    std::string text = "[";
    for (size_t i = 0; i < indices.size(); i++) {
        Row fields = PeakFields(options, peaks[indices[i]], items[i]);
        text += i > 0 ? ",\n      {" : "\n      {";
        for (size_t f = 0; f < fields.size(); f++) {
            size_t column = f + 3;
            text += (f > 0 ? ", \"" : "\"") + columns.keys[column] + "\": ";
            text += columns.numeric[column] ? JsonNumber(fields[f]) : JsonString(fields[f]);
        }
        text += "}";
    }
    return text + (indices.empty() ? "]" : "\n    ]");
}

void PrintSurveyJson(const FindOptions& options, const Survey& survey,
                     const std::vector<GivenEnergy>& peaks, FILE* out)
{
    fputc('[', out);
    for (size_t rank = 0; rank < survey.elements.size(); rank++) {
        const SurveyElement& element = survey.elements[rank];
        std::vector<const SurveyPeak*> items;
        std::vector<size_t> indices;
        for (const SurveyPeak& peak : element.peaks) {
            items.push_back(&peak);
            indices.push_back(peak.peak);
        }
        fprintf(out, "%s\n  {\"rank\": %zu, \"element\": %s, \"score\": %d, \"peaks\": %s}",
                rank > 0 ? "," : "", rank + 1, JsonString(SymbolText(element.elementKey)).c_str(),
                element.score, JsonPeaks(options, peaks, items, indices).c_str());
    }
    if (!survey.unexplained.empty()) {
        std::vector<const SurveyPeak*> items(survey.unexplained.size(), NULL);
        fprintf(out, "%s\n  {\"rank\": null, \"element\": null, \"score\": null, \"peaks\": %s}",
                survey.elements.empty() ? "" : ",",
                JsonPeaks(options, peaks, items, survey.unexplained).c_str());
    }
    fputs(survey.elements.empty() && survey.unexplained.empty() ? "]\n" : "\n]\n", out);
}

SurveyPicture DescribePicture(const FindOptions& options, const Survey& survey,
                              const std::vector<GivenEnergy>& peaks)
{
    SurveyPicture picture;
    picture.title = "Survey of " + std::to_string(peaks.size()) + " peaks";
    for (size_t rank = 0; rank < survey.elements.size(); rank++) {
        const SurveyElement& element = survey.elements[rank];
        for (const SurveyPeak& peak : element.peaks) {
            picture.peaks.push_back({peaks[peak.peak].corrected,
                                     SymbolText(element.elementKey) + " " + RecordLine(peak.record),
                                     (int)rank});
            if (peak.partnerExpected && peak.contribution != 2)
                picture.partners.push_back(
                    {peak.partnerEnergy, SymbolText(element.elementKey), (int)rank});
        }
    }
    for (size_t peak : survey.unexplained)
        picture.peaks.push_back({peaks[peak].corrected, "?", -1});
    picture.tolerance = options.tolerance;
    return picture;
}

}  // namespace

int AnswerSurvey(const Database* db, const MatchRule& rule, const std::vector<GivenEnergy>& peaks,
                 FILE* out, FILE* err)
{
    const FindOptions& options = *rule.options;
    std::vector<uint32_t> corrected;
    for (const GivenEnergy& peak : peaks)
        corrected.push_back(peak.corrected);
    Survey survey = RankSurvey(db, rule, corrected);
    if (options.format == FORMAT_JSON)
        PrintSurveyJson(options, survey, peaks, out);
    else
        PrintSurveyRows(options, survey, peaks, out);
    if (options.svgPath.empty())
        return 0;
    std::string problem;
    if (WriteSurveyPicture(options.svgPath, DescribePicture(options, survey, peaks), &problem))
        return 0;
    fprintf(err, "vantelix-find: %s: %s\n", options.svgPath.c_str(), problem.c_str());
    return 1;
}
