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
// then symbol) takes every peak it explains; the others are scored again. Scores only fall as peaks
// are taken, so an element whose stored score is beaten by another's need not be scored again yet
// (a lazy greedy).
#include "surveys.h"

#include <string.h>

#include <algorithm>
#include <map>
#include <queue>

#include "commands.h"
#include "partners.h"
#include "picture.h"

namespace
{

// A record of an element matching a peak, with what is fixed about its partner.
struct Candidate {
    size_t peak;
    const EnergyRecord* record;
    int64_t delta;
    const EnergyRecord* partner; // null when the record has none
    bool partnerInside;          // expected inside the survey's range
    int64_t expected;
};

struct ElementCandidates {
    unsigned elementKey;
    std::vector<Candidate> candidates; // by peak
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
    const std::vector<uint32_t>* peaks; // corrected
    PeakIndex index;
    FreePeaks freePeaks; // the peaks not taken
    std::vector<bool> taken;
    uint32_t tolerance;
    int64_t shift; // the evidence speaks the measured scale, as the rows do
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
    return FormatHundredths((int64_t)(*state.peaks)[peak] - state.shift, false);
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
    std::string expected = FormatHundredths(candidate.expected - state.shift, false);
    if (FindFreePeak(state, candidate.expected, candidate.peak, &found)) {
        if (evidence != NULL)
            *evidence = std::string(RecordLine(candidate.partner)) + " partner found at " +
                        PeakText(state, found);
        return 2;
    }
    int64_t own = (*state.peaks)[candidate.peak];
    if (Magnitude(candidate.expected - own) <= state.tolerance) {
        if (evidence != NULL)
            *evidence = "partner " + std::string(RecordLine(candidate.partner)) + " expected at " +
                        expected + ": under the same peak";
        return 1;
    }
    if (!candidate.partnerInside) {
        if (evidence != NULL)
            *evidence = "partner " + std::string(RecordLine(candidate.partner)) + " expected at " +
                        expected + ": outside the survey";
        return 1;
    }
    if (evidence != NULL)
        *evidence = "partner " + std::string(RecordLine(candidate.partner)) + " expected at " +
                    expected + ": no peak";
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
            Candidate candidate = {
                peak,    match.record, match.delta, partner, expected >= low && expected <= high,
                expected};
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
    size_t round; // the round its score was computed in
};

struct QueueOrder {
    bool operator()(const QueuedElement& a, const QueuedElement& b) const
    {
        return Outranks(b.score, a.score);
    }
};

} // namespace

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
    state.shift = rule.options->shift;
    std::vector<ElementCandidates> elements = GatherCandidates(db, rule, state);

    std::priority_queue<QueuedElement, std::vector<QueuedElement>, QueueOrder> queue;
    for (size_t i = 0; i < elements.size(); i++)
        queue.push({ScoreElement(state, elements[i], NULL), i, 0});
    size_t round = 0;
    while (!queue.empty()) {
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
            SurveyPeak peak = {candidate->peak,
                               candidate->record,
                               candidate->delta,
                               0,
                               "",
                               candidate->partner != NULL,
                               candidate->expected};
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

namespace
{

void FillSurveyElement(const OutputRow& row, std::string* text)
{
    *text += row.name;
}

void FillScore(const OutputRow& row, std::string* text)
{
    if (row.rank != 0)
        *text += std::to_string(row.total);
}

void FillEvidence(const OutputRow& row, std::string* text)
{
    *text += row.evidence;
}

// The element's columns are outer: json gives each element once, with its peaks.
// Peaks found in a spectrum add their height.
const OutputColumn SURVEY_COLUMNS[] = {
    {"rank", "Rank", COLUMN_NUMBER, COLUMN_OUTER, FillRank},
    {"element", "Element", COLUMN_NULLABLE_TEXT, COLUMN_OUTER, FillSurveyElement},
    {"score", "Score", COLUMN_NUMBER, COLUMN_OUTER, FillScore},
    {"kinetic_eV", "KE (eV)", COLUMN_NUMBER, COLUMN_WITH_KINETIC, FillKinetic},
    {"measured_eV", "Peak (eV)", COLUMN_NUMBER, 0, FillMeasured},
    {"height", "Height", COLUMN_NUMBER, COLUMN_WITH_SPECTRUM, FillHeight},
    {"shift_eV", NULL, COLUMN_NUMBER, 0, FillShift},
    {"line", "Line", COLUMN_TEXT, 0, FillLine},
    {"energy_eV", "Energy (eV)", COLUMN_NUMBER, 0, FillEnergy},
    {"delta_eV", "\xCE\x94 (eV)", COLUMN_NUMBER, 0, FillDelta},
    {"evidence", "Evidence", COLUMN_TEXT, 0, FillEvidence},
};

OutputRow SurveyRow(const FindOptions& options, const std::vector<GivenEnergy>& peaks,
                    const SurveySpectrum* spectrum, size_t peak)
{
    OutputRow row = {};
    row.options = &options;
    row.given = peaks[peak].given;
    row.corrected = peaks[peak].corrected;
    row.evidence = "unexplained";
    row.peak = spectrum != NULL ? spectrum->peaks[peak] : NULL;
    return row;
}

// The elements shown (at most --limit), each with its peaks, then the peaks
// no element explains.
std::vector<OutputRow> SurveyRows(const FindOptions& options, const Survey& survey,
                                  const std::vector<GivenEnergy>& peaks,
                                  const SurveySpectrum* spectrum)
{
    std::vector<OutputRow> rows;
    size_t shown = std::min(survey.elements.size(), options.limit);
    for (size_t rank = 0; rank < shown; rank++) {
        const SurveyElement& element = survey.elements[rank];
        for (const SurveyPeak& peak : element.peaks) {
            OutputRow row = SurveyRow(options, peaks, spectrum, peak.peak);
            row.rank = rank + 1;
            row.name = ElementSymbol(element.elementKey);
            row.total = element.score;
            row.record = peak.record;
            row.delta = peak.delta;
            row.evidence = peak.evidence;
            rows.push_back(row);
        }
    }
    for (size_t peak : survey.unexplained)
        rows.push_back(SurveyRow(options, peaks, spectrum, peak));
    return rows;
}

std::string SurveyTitle(const FindOptions& options, const Survey& survey, size_t peakCount,
                        const SurveySpectrum* spectrum)
{
    size_t elements = survey.elements.size();
    size_t shown = std::min(elements, options.limit);
    std::string title = (spectrum != NULL ? spectrum->name + ": " : std::string()) + "Survey of " +
                        ListTitle(options, peakCount, "peak", "peaks") + ": " +
                        std::to_string(elements) + (elements == 1 ? " element" : " elements");
    if (shown < elements)
        title += ", first " + std::to_string(shown) + " shown";
    return title + ", " + std::to_string(survey.unexplained.size()) + " unexplained";
}

// An Auger line is named by its three shells ("KLL", "L3M45M45", "KVV"), a
// photoelectron line by its level ("2p3/2", or "L3" in X-ray notation): the
// label says which.
bool IsAugerLine(const char* line)
{
    if (line[0] == '\0' || strchr("KLMNO", line[0]) == NULL)
        return false;
    int shells = 0;
    for (const char* at = line; *at != '\0'; at++)
        shells += strchr("KLMNOV", *at) != NULL;
    return shells >= 3;
}

// A peak's height above the background, when it was found in a spectrum.
double PeakHeight(const SurveySpectrum* spectrum, size_t peak)
{
    return spectrum != NULL ? spectrum->peaks[peak]->height : 0;
}

// The measured curve, in the picture's own terms.
PictureCurve DescribeCurve(const SurveySpectrum& spectrum)
{
    PictureCurve curve;
    curve.energy = spectrum.block->binding;
    curve.intensity = spectrum.block->intensity;
    curve.background = spectrum.curves->background;
    return curve;
}

// The picture speaks the measured scale, as the rows do; its title names
// what was applied to the energies.
SurveyPicture DescribePicture(const FindOptions& options, const Survey& survey,
                              const std::vector<GivenEnergy>& peaks, const SurveySpectrum* spectrum)
{
    SurveyPicture picture;
    picture.title = (spectrum != NULL ? spectrum->name + ": " : std::string()) + "Survey of " +
                    ListTitle(options, peaks.size(), "peak", "peaks");
    size_t shown = std::min(survey.elements.size(), options.limit);
    for (size_t rank = 0; rank < shown; rank++) {
        const SurveyElement& element = survey.elements[rank];
        picture.elements.push_back(ElementSymbol(element.elementKey));
        for (const SurveyPeak& peak : element.peaks) {
            uint32_t measured = (uint32_t)((int64_t)peaks[peak.peak].corrected - options.shift);
            const char* line = RecordLine(peak.record);
            picture.peaks.push_back({measured,
                                     ElementSymbol(element.elementKey) + " " + line +
                                         (IsAugerLine(line) ? " (Auger)" : ""),
                                     (int)rank, PeakHeight(spectrum, peak.peak)});
            if (peak.partnerExpected && peak.contribution != 2)
                picture.partners.push_back({peak.partnerEnergy - options.shift,
                                            ElementSymbol(element.elementKey), (int)rank});
        }
    }
    for (size_t peak : survey.unexplained)
        picture.peaks.push_back({(uint32_t)((int64_t)peaks[peak].corrected - options.shift), "?",
                                 -1, PeakHeight(spectrum, peak)});
    picture.tolerance = options.tolerance;
    if (spectrum != NULL)
        picture.curve = DescribeCurve(*spectrum);
    return picture;
}

} // namespace

int AnswerSurvey(const Database* db, const MatchRule& rule, const std::vector<GivenEnergy>& peaks,
                 const SurveySpectrum* spectrum, FILE* out, FILE* err)
{
    const FindOptions& options = *rule.options;
    Survey survey = RankSurvey(db, rule, CorrectedEnergies(peaks));
    // A picture sent to standard output (--svg -) takes the table's place there.
    bool pictureOnOutput =
        !options.svgPath.empty() && NamesStandardOutput(options.svgPath.c_str(), out);
    if (!pictureOnOutput) {
        Printer printer;
        StartOutput(&printer, options, out, SURVEY_COLUMNS,
                    sizeof SURVEY_COLUMNS / sizeof *SURVEY_COLUMNS);
        PrintAnswer(&printer, SurveyTitle(options, survey, peaks.size(), spectrum),
                    SurveyRows(options, survey, peaks, spectrum));
        EndOutput(&printer);
    }
    if (options.svgPath.empty())
        return 0;
    std::string problem;
    if (WriteSurveyPicture(options.svgPath, DescribePicture(options, survey, peaks, spectrum), out,
                           &problem))
        return 0;
    fprintf(err, "vantelix-find: %s: %s\n", EscapeForMessage(options.svgPath).c_str(),
            problem.c_str());
    return 1;
}
