// Naming a survey's elements. Each element that the data file matches to a
// peak is weighed as a hypothesis: its main line sits on a free peak, and
// that peak's offset from the line table (chemical shift and charging
// together) places the element's other lines.
//
// Expected strength of a line: its per-atom photoionisation cross-section at
// the photon energy (line_table.h), halved for 2s, 3s, ... lines, whose
// lifetime width makes their peaks lower; lines below 10 eV (the valence
// band) are left out. Lines closer than max(tol, 1.5 eV) are one peak (an
// unresolved doublet such as Si 2p). A line's share is its strength over the
// main line's. The main line is the strongest inside the survey, and must be
// at least a quarter of the element's strongest line at this photon energy;
// it is looked for within tol + 3 eV of a record of it (chemical shifts).
//
// Points:
//   +3 the main line within tol of its record, +1 beyond (a chemical shift);
//   each other line found within tol (s lines: tol + 2 eV) of its place: +2
//      when its share is 0.5 or more, +1 below, one less when its peak is
//      under a fifth of the height predicted from the main line's (heights);
//   +2 each Auger line found within tol + 5 eV of hv - its kinetic energy;
//   -2 each line of share 0.25 or more with no peak (with heights: only when
//      it is predicted at least twice the smallest peak's height).
// A line whose peak is more than 5x the predicted height is another
// element's peak (0 points), a line under a peak another element took counts
// 0, and a line within 2.5 eV + tol of another found line of the element may
// hide under it. With heights, a missing line of share 0.45 or more predicted
// at least 3x the smallest peak rules the element out. Confidence: the share
// of the expected strength found, times 0.6 when one line alone was found,
// 0.8 for each line weaker than predicted, 0.8 for a chemically shifted main
// line.
//
// Order: the best element (points, confidence, smaller |delta|, symbol)
// takes its peaks, the rest are weighed again on the peaks left. Before
// that, the lines of confirmed elements (the main line and a line of share
// 0.5 or more found) are kept from other elements' Auger lines, whose
// energies are estimates, and a confirmed element's other Auger peaks are
// kept for it. With heights, a weak peak 10 to 25 eV above a stronger one,
// when the same offset repeats above another peak, is a loss feature
// (plasmon or shake-up): it never anchors an element.
#include "identify.h"

#include <math.h>
#include <string.h>

#include <algorithm>
#include <map>
#include <queue>

#include "line_table.h"
#include "peak_index.h"
#include "text.h"

namespace
{

// The peaks after the shift, in hundredths of an eV, as the records hold energies.
struct CorrectedInput {
    std::vector<uint32_t> peaks;
    std::vector<double> heights; // one per peak, or empty
    double photonEnergy;         // eV
    int64_t low, high;           // the surveyed range, widened by the tolerance
};

const int IDENTIFY_MAIN_POINTS = 3;
const int IDENTIFY_SHIFTED_MAIN_POINTS = 1; // beyond tol of its record: a chemical shift
const int IDENTIFY_LINE_POINTS = 2;         // a line of share 0.5 or more
const int IDENTIFY_MINOR_LINE_POINTS = 1;   // a weaker line confirms less
const int IDENTIFY_AUGER_POINTS = 2;
const int IDENTIFY_MISSING_POINTS = -2;
// Shares of the main line's strength.
const double IDENTIFY_COUNTED_SHARE = 0.25;
const double IDENTIFY_MAJOR_SHARE = 0.5;
// Of the element's strongest line at this photon energy: weaker lines alone,
// its strongest outside the survey, never name an element.
const double IDENTIFY_ANCHOR_SHARE = 0.25;
const double IDENTIFY_VETO_SHARE = 0.45;
// Height ratios against the prediction.
const double IDENTIFY_TOO_HIGH = 5.0;
const double IDENTIFY_TOO_LOW = 0.2;
// Predicted heights against the smallest peak's.
const double IDENTIFY_SEEN_HEIGHTS = 2.0;
const double IDENTIFY_VETO_HEIGHTS = 3.0;
const double IDENTIFY_S_LINE_FACTOR = 0.5;
const double IDENTIFY_ONE_LINE_FACTOR = 0.6;
const double IDENTIFY_WEAK_FACTOR = 0.8;
const double IDENTIFY_SHIFTED_FACTOR = 0.8;
// Hundredths of an eV.
const int64_t IDENTIFY_MERGE = 150;
const int64_t IDENTIFY_S_LINE_WIDER = 200;
const int64_t IDENTIFY_AUGER_WIDER = 500;
const int64_t IDENTIFY_HIDDEN = 250;
// A main line is looked for this much beyond tol of its record: chemical
// shifts move a line by a few eV from an element's tabulated value.
const int64_t IDENTIFY_CHEMICAL_SHIFT = 300;
const double IDENTIFY_LOWEST_KINETIC = 10; // eV: a line needs electrons that leave
const double IDENTIFY_LOWEST_LINE = 10;    // eV: below, the valence band, no element's mark
const int64_t IDENTIFY_LOSS_LOW = 1000;
const int64_t IDENTIFY_LOSS_HIGH = 2500;
const int64_t IDENTIFY_LOSS_MATCH = 100;
const double IDENTIFY_LOSS_HEIGHT = 0.5;
const size_t IDENTIFY_LOSS_LOOK = 64; // neighbours compared, at most
const size_t IDENTIFY_LOOK = 64;      // free peaks a line looks at on each side, at most

// Lines of an element that make one peak.
struct LineGroup {
    std::vector<const PhotoLine*> members; // strongest first
    int64_t binding;                       // the strongest member's, hundredths
    double strength;
    bool sLine;
};

// A main line's record near peaks of one energy: peaks given at the same
// energy make one hypothesis, which takes whichever of them is free.
struct Anchor {
    size_t group;
    uint32_t energy; // corrected, hundredths
    const EnergyRecord* record;
    int64_t delta;
};

struct ElementModel {
    unsigned elementKey;
    unsigned z;
    std::vector<LineGroup> groups;
    double strongest;                     // the strongest group's strength, in range or not
    std::vector<const AugerLine*> augers; // those the photons can start
    std::vector<Anchor> anchors;
    std::map<std::pair<size_t, uint32_t>, size_t> anchorPlaces; // (group, energy) -> anchor
    std::map<std::string, size_t> lineGroups; // a data file's line text -> group, SIZE_MAX none
};

enum LineOutcome { LINE_FOUND, LINE_WEAK, LINE_TOO_HIGH, LINE_SHARED, LINE_MISSING, LINE_UNSEEN };

struct GroupVerdict {
    size_t group;
    LineOutcome outcome;
    size_t peak;
    int64_t expected;
    double share;
    double ratio; // height against the prediction; 0 without heights
};

struct AugerFind {
    const AugerLine* line;
    size_t peak;
    int64_t expected;
};

struct Hypothesis {
    bool valid;
    int score;
    double confidence;
    const Anchor* anchor;
    std::vector<GroupVerdict> verdicts; // main first
    std::vector<AugerFind> augers;
};

struct SurveyState {
    const CorrectedInput* input;
    const std::vector<std::vector<Match>>* matches;
    PeakIndex index;
    FreePeaks freePeaks;              // the peaks not taken, by place
    std::vector<unsigned> takenBy;    // element key, 0 free
    std::vector<unsigned> reservedBy; // an Auger peak kept for an element, 0 none
    std::vector<unsigned> lineClaim;  // a confirmed element's photoelectron line, 0 none
    std::vector<bool> loss;
    uint32_t tolerance;
    int64_t shift;
    double smallestHeight;
};

bool WithHeights(const SurveyState& state)
{
    return !state.input->heights.empty();
}

int64_t Hundredths(double eV)
{
    return (int64_t)floor(eV * 100 + 0.5);
}

// The nearest free peak to expected within window that `usable` accepts.
// It walks the free peaks only, nearest first, and looks at no more than
// IDENTIFY_LOOK of them on each side: a crowd of peaks that serve no line
// costs nothing.
template <typename Usable>
bool FindNearestUsable(const SurveyState& state, int64_t expected, int64_t window, Usable usable,
                       size_t* found)
{
    const auto& sorted = state.index.sorted;
    const std::set<size_t>& free = state.freePeaks.places;
    auto start = free.lower_bound(FindFirstPlace(state.index, expected));
    bool any = false;
    int64_t best = 0;
    size_t looked = 0;
    for (auto up = start; up != free.end() && looked < IDENTIFY_LOOK; ++up, looked++) {
        int64_t distance = (int64_t)sorted[*up].first - expected;
        if (distance > window)
            break;
        if (usable(sorted[*up].second)) {
            best = distance;
            *found = sorted[*up].second;
            any = true;
            break;
        }
    }
    looked = 0;
    for (auto down = start; down != free.begin() && looked < IDENTIFY_LOOK; looked++) {
        --down;
        int64_t distance = expected - (int64_t)sorted[*down].first;
        if (distance > window || (any && distance > best))
            break;
        if (usable(sorted[*down].second)) {
            *found = sorted[*down].second;
            return true;
        }
    }
    return any;
}

// The nearest peak within window, free or not.
bool FindNearestAny(const SurveyState& state, int64_t expected, int64_t window, size_t* found)
{
    const auto& sorted = state.index.sorted;
    size_t place = FindFirstPlace(state.index, expected);
    int64_t above = place < sorted.size() ? (int64_t)sorted[place].first - expected : INT64_MAX;
    int64_t below = place > 0 ? expected - (int64_t)sorted[place - 1].first : INT64_MAX;
    if (std::min(above, below) > window)
        return false;
    *found = below <= above ? sorted[place - 1].second : sorted[place].second;
    return true;
}

double PeakHeight(const SurveyState& state, size_t peak)
{
    return WithHeights(state) ? state.input->heights[peak] : 0;
}

// An element's lines at the photon energy, merged where they make one peak.
std::vector<LineGroup> GroupLines(unsigned z, double photonEnergy, int64_t merge)
{
    size_t count = 0;
    const PhotoLine* lines = ElementPhotoLines(z, &count);
    double sigmaEnergy =
        std::min(std::max(photonEnergy, LINE_TABLE_LOWEST_PHOTON), LINE_TABLE_HIGHEST_PHOTON);
    std::vector<LineGroup> groups;
    for (size_t i = 0; i < count; i++) { // by falling binding energy
        const PhotoLine* line = &lines[i];
        if (line->bindingEnergy > photonEnergy - IDENTIFY_LOWEST_KINETIC ||
            line->bindingEnergy < IDENTIFY_LOWEST_LINE)
            continue;
        bool sLine = line->l == 0 && line->n >= 2;
        double strength =
            LineCrossSection(z, line, sigmaEnergy) * (sLine ? IDENTIFY_S_LINE_FACTOR : 1.0);
        if (strength <= 0)
            continue;
        int64_t binding = Hundredths(line->bindingEnergy);
        if (!groups.empty() && groups.back().binding - binding <= merge) {
            LineGroup& group = groups.back();
            group.members.push_back(line);
            if (strength > group.strength - strength) { // the stronger names the peak
                std::swap(group.members.front(), group.members.back());
                group.binding = binding;
            }
            group.strength += strength;
            continue;
        }
        groups.push_back({{line}, binding, strength, sLine});
    }
    return groups;
}

// Which group of the element a data file's line names.
bool FindGroup(const ElementModel& model, const char* lineText, size_t* group)
{
    const PhotoLine* line = FindPhotoLine(model.z, lineText);
    for (size_t g = 0; line != NULL && g < model.groups.size(); g++) {
        for (const PhotoLine* member : model.groups[g].members) {
            if (member == line) {
                *group = g;
                return true;
            }
        }
    }
    return false;
}

// FindGroup, remembered per line text: a data file repeats its line texts.
size_t LineGroupOf(ElementModel* model, const char* lineText)
{
    auto known = model->lineGroups.find(lineText);
    if (known != model->lineGroups.end())
        return known->second;
    size_t group = 0;
    if (!FindGroup(*model, lineText, &group))
        group = SIZE_MAX;
    model->lineGroups.emplace(lineText, group);
    return group;
}

std::vector<ElementModel> BuildModels(const SurveyState& state)
{
    const CorrectedInput& input = *state.input;
    int64_t merge = std::max<int64_t>(state.tolerance, IDENTIFY_MERGE);
    std::map<unsigned, ElementModel> byKey;
    const std::vector<std::vector<Match>>& matches = *state.matches;
    for (size_t peak = 0; peak < matches.size(); peak++) {
        for (const Match& match : matches[peak]) {
            unsigned key = RecordElementKey(match.record);
            auto found = byKey.find(key);
            if (found == byKey.end()) {
                ElementModel model = {};
                model.elementKey = key;
                model.z = AtomicNumber(ElementSymbol(key).c_str());
                if (model.z != 0) {
                    model.groups = GroupLines(model.z, input.photonEnergy, merge);
                    for (const LineGroup& group : model.groups)
                        model.strongest = std::max(model.strongest, group.strength);
                    size_t count = 0;
                    const AugerLine* augers = ElementAugerLines(model.z, &count);
                    for (size_t i = 0; i < count; i++)
                        if (augers[i].initialBinding < input.photonEnergy)
                            model.augers.push_back(&augers[i]);
                }
                found = byKey.emplace(key, model).first;
            }
            ElementModel& model = found->second;
            size_t group = model.z == 0 ? SIZE_MAX : LineGroupOf(&model, RecordLine(match.record));
            if (group == SIZE_MAX)
                continue;
            Anchor anchor = {group, input.peaks[peak], match.record, match.delta};
            auto place = model.anchorPlaces.emplace(std::make_pair(group, anchor.energy),
                                                    model.anchors.size());
            if (place.second)
                model.anchors.push_back(anchor);
            else if (Magnitude(match.delta) < Magnitude(model.anchors[place.first->second].delta))
                model.anchors[place.first->second] = anchor;
        }
    }
    std::vector<ElementModel> models;
    for (auto& entry : byKey)
        if (!entry.second.anchors.empty())
            models.push_back(std::move(entry.second));
    return models;
}

bool InRange(const SurveyState& state, int64_t energy)
{
    return energy >= state.input->low && energy <= state.input->high;
}

// The strongest group inside the survey at the anchor's offset.
size_t FindMainGroup(const SurveyState& state, const ElementModel& model, int64_t offset)
{
    size_t main = SIZE_MAX;
    for (size_t g = 0; g < model.groups.size(); g++) {
        if (!InRange(state, model.groups[g].binding + offset))
            continue;
        if (main == SIZE_MAX || model.groups[g].strength > model.groups[main].strength)
            main = g;
    }
    return main;
}

bool UsedBy(const Hypothesis& hypothesis, size_t peak)
{
    for (const GroupVerdict& verdict : hypothesis.verdicts)
        if ((verdict.outcome == LINE_FOUND || verdict.outcome == LINE_WEAK) && verdict.peak == peak)
            return true;
    for (const AugerFind& auger : hypothesis.augers)
        if (auger.peak == peak)
            return true;
    return false;
}

// A photoelectron line may take a free peak that no other element keeps for
// its Auger line.
bool FreeForLine(const SurveyState& state, unsigned key, size_t peak)
{
    return state.takenBy[peak] == 0 &&
           (state.reservedBy[peak] == 0 || state.reservedBy[peak] == key);
}

// Looks for one of the main line's companions.
GroupVerdict WeighGroup(const SurveyState& state, const ElementModel& model, const Hypothesis& so,
                        size_t g, int64_t offset, double scale)
{
    const LineGroup& group = model.groups[g];
    const LineGroup& main = model.groups[so.verdicts.front().group];
    GroupVerdict verdict = {
        g, LINE_UNSEEN, 0, group.binding + offset, group.strength / main.strength, 0};
    int64_t window = state.tolerance + (group.sLine ? IDENTIFY_S_LINE_WIDER : 0);
    size_t peak = 0;
    auto usable = [&](size_t p) {
        return FreeForLine(state, model.elementKey, p) && !UsedBy(so, p);
    };
    if (FindNearestUsable(state, verdict.expected, window, usable, &peak)) {
        verdict.peak = peak;
        verdict.outcome = LINE_FOUND;
        if (WithHeights(state) && scale > 0) {
            verdict.ratio = PeakHeight(state, peak) / (scale * group.strength);
            if (verdict.ratio > IDENTIFY_TOO_HIGH)
                verdict.outcome = LINE_TOO_HIGH;
            else if (verdict.ratio < IDENTIFY_TOO_LOW)
                verdict.outcome = LINE_WEAK;
        }
        return verdict;
    }
    // A peak there that serves otherwise: taken by another element (the
    // line may be under it), or kept for an Auger line.
    if (FindNearestAny(state, verdict.expected, window, &peak)) {
        verdict.peak = peak;
        verdict.outcome = state.takenBy[peak] != 0 ? LINE_SHARED : LINE_UNSEEN;
        return verdict;
    }
    verdict.outcome = verdict.share >= IDENTIFY_COUNTED_SHARE ? LINE_MISSING : LINE_UNSEEN;
    if (WithHeights(state) && verdict.outcome == LINE_MISSING &&
        scale * group.strength < IDENTIFY_SEEN_HEIGHTS * state.smallestHeight)
        verdict.outcome = LINE_UNSEEN;
    return verdict;
}

// A missing line close to a found line of the element may be under it.
bool HiddenUnderFound(const SurveyState& state, const Hypothesis& hypothesis,
                      const GroupVerdict& missing)
{
    for (const GroupVerdict& verdict : hypothesis.verdicts) {
        if (verdict.outcome != LINE_FOUND && verdict.outcome != LINE_WEAK &&
            verdict.outcome != LINE_SHARED && verdict.outcome != LINE_TOO_HIGH)
            continue;
        int64_t at = state.input->peaks[verdict.peak];
        if (Magnitude(at - missing.expected) <= IDENTIFY_HIDDEN + state.tolerance)
            return true;
    }
    return false;
}

void FindAugerLines(const SurveyState& state, const ElementModel& model, Hypothesis* hypothesis)
{
    int64_t window = state.tolerance + IDENTIFY_AUGER_WIDER;
    for (const AugerLine* line : model.augers) {
        int64_t expected = Hundredths(state.input->photonEnergy - line->kineticEnergy);
        if (expected + window < state.input->low || expected - window > state.input->high)
            continue;
        size_t peak = 0;
        auto usable = [&](size_t p) {
            return state.takenBy[p] == 0 && !state.loss[p] &&
                   (state.reservedBy[p] == 0 || state.reservedBy[p] == model.elementKey) &&
                   (state.lineClaim[p] == 0 || state.lineClaim[p] == model.elementKey) &&
                   !UsedBy(*hypothesis, p);
        };
        if (FindNearestUsable(state, expected, window, usable, &peak))
            hypothesis->augers.push_back({line, peak, expected});
    }
}

// Points and confidence of a hypothesis whose lines were weighed.
void ScoreHypothesis(const SurveyState& state, Hypothesis* hypothesis)
{
    bool shifted = Magnitude(hypothesis->anchor->delta) > state.tolerance;
    int score = shifted ? IDENTIFY_SHIFTED_MAIN_POINTS : IDENTIFY_MAIN_POINTS;
    double found = 1, expected = 1, factor = 1;
    size_t lines = 1 + hypothesis->augers.size();
    for (size_t i = 1; i < hypothesis->verdicts.size(); i++) {
        const GroupVerdict& verdict = hypothesis->verdicts[i];
        int points = verdict.share >= IDENTIFY_MAJOR_SHARE ? IDENTIFY_LINE_POINTS
                                                           : IDENTIFY_MINOR_LINE_POINTS;
        switch (verdict.outcome) {
        case LINE_FOUND:
            score += points;
            found += verdict.share;
            expected += verdict.share;
            lines++;
            break;
        case LINE_WEAK:
            score += points - 1;
            found += verdict.share;
            expected += verdict.share;
            factor *= IDENTIFY_WEAK_FACTOR;
            lines++;
            break;
        case LINE_MISSING:
            score += IDENTIFY_MISSING_POINTS;
            expected += verdict.share;
            break;
        default:
            break;
        }
    }
    score += IDENTIFY_AUGER_POINTS * (int)hypothesis->augers.size();
    hypothesis->score = score;
    if (shifted)
        factor *= IDENTIFY_SHIFTED_FACTOR;
    hypothesis->confidence = found / expected * factor * (lines < 2 ? IDENTIFY_ONE_LINE_FACTOR : 1);
    hypothesis->valid = score > 0;
}

bool RulesOut(const SurveyState& state, const Hypothesis& hypothesis, double scale,
              const ElementModel& model)
{
    if (!WithHeights(state))
        return false;
    for (const GroupVerdict& verdict : hypothesis.verdicts) {
        if (verdict.outcome != LINE_MISSING || verdict.share < IDENTIFY_VETO_SHARE)
            continue;
        if (scale * model.groups[verdict.group].strength >=
            IDENTIFY_VETO_HEIGHTS * state.smallestHeight)
            return true;
    }
    return false;
}

Hypothesis WeighAnchor(const SurveyState& state, const ElementModel& model, const Anchor& anchor)
{
    Hypothesis hypothesis = {};
    hypothesis.anchor = &anchor;
    size_t peak = 0;
    auto usable = [&](size_t p) {
        return FreeForLine(state, model.elementKey, p) && !state.loss[p];
    };
    if (!FindNearestUsable(state, anchor.energy, 0, usable, &peak))
        return hypothesis;
    int64_t offset = (int64_t)state.input->peaks[peak] - model.groups[anchor.group].binding;
    if (FindMainGroup(state, model, offset) != anchor.group ||
        model.groups[anchor.group].strength < IDENTIFY_ANCHOR_SHARE * model.strongest)
        return hypothesis;
    double scale =
        WithHeights(state) ? PeakHeight(state, peak) / model.groups[anchor.group].strength : 0;
    hypothesis.verdicts.push_back(
        {anchor.group, LINE_FOUND, peak, model.groups[anchor.group].binding + offset, 1, 1});
    for (size_t g = 0; g < model.groups.size(); g++) {
        if (g == anchor.group || !InRange(state, model.groups[g].binding + offset))
            continue;
        hypothesis.verdicts.push_back(WeighGroup(state, model, hypothesis, g, offset, scale));
    }
    for (GroupVerdict& verdict : hypothesis.verdicts)
        if (verdict.outcome == LINE_MISSING && HiddenUnderFound(state, hypothesis, verdict))
            verdict.outcome = LINE_UNSEEN;
    if (RulesOut(state, hypothesis, scale, model))
        return hypothesis;
    FindAugerLines(state, model, &hypothesis);
    ScoreHypothesis(state, &hypothesis);
    return hypothesis;
}

bool Outranks(const Hypothesis& a, unsigned aKey, const Hypothesis& b, unsigned bKey)
{
    if (a.valid != b.valid)
        return a.valid;
    if (a.score != b.score)
        return a.score > b.score;
    if (a.confidence != b.confidence)
        return a.confidence > b.confidence;
    int64_t aDelta = a.anchor != NULL ? Magnitude(a.anchor->delta) : 0;
    int64_t bDelta = b.anchor != NULL ? Magnitude(b.anchor->delta) : 0;
    if (aDelta != bDelta)
        return aDelta < bDelta;
    return aKey < bKey;
}

Hypothesis WeighElement(const SurveyState& state, const ElementModel& model)
{
    Hypothesis best = {};
    for (const Anchor& anchor : model.anchors) {
        Hypothesis hypothesis = WeighAnchor(state, model, anchor);
        if (hypothesis.valid && Outranks(hypothesis, model.elementKey, best, model.elementKey))
            best = hypothesis;
    }
    return best;
}

// With heights: a weak peak 10 to 25 eV above a stronger one is a loss when
// the same offset repeats above another peak. Each peak's candidate parent
// is the strongest peak 10 to 25 eV below it that is twice its height; the
// pairs, by offset, are compared with their neighbours only, a bounded
// number of them, so a list of any length is weighed in n log n.
void MarkLosses(SurveyState* state)
{
    const CorrectedInput& input = *state->input;
    state->loss.assign(input.peaks.size(), false);
    if (input.heights.empty())
        return;
    struct Pair {
        int64_t offset;
        size_t parent, loss;
    };
    std::vector<Pair> pairs;
    const auto& sorted = state->index.sorted;
    for (size_t j = 0; j < sorted.size(); j++) {
        size_t parent = SIZE_MAX;
        for (size_t i = j; i > 0; i--) {
            int64_t offset = (int64_t)sorted[j].first - sorted[i - 1].first;
            if (offset > IDENTIFY_LOSS_HIGH || j - i > IDENTIFY_LOSS_LOOK)
                break;
            double height = input.heights[sorted[i - 1].second];
            if (offset >= IDENTIFY_LOSS_LOW &&
                input.heights[sorted[j].second] < IDENTIFY_LOSS_HEIGHT * height &&
                (parent == SIZE_MAX || height > input.heights[parent]))
                parent = sorted[i - 1].second;
        }
        if (parent != SIZE_MAX)
            pairs.push_back({(int64_t)input.peaks[sorted[j].second] - input.peaks[parent], parent,
                             sorted[j].second});
    }
    std::sort(pairs.begin(), pairs.end(),
              [](const Pair& a, const Pair& b) { return a.offset < b.offset; });
    int64_t match = std::max<int64_t>(state->tolerance, IDENTIFY_LOSS_MATCH);
    for (size_t a = 0; a < pairs.size(); a++) {
        for (size_t b = a + 1; b < pairs.size() && b - a <= IDENTIFY_LOSS_LOOK &&
                               pairs[b].offset - pairs[a].offset <= match;
             b++) {
            if (pairs[a].parent != pairs[b].parent && pairs[a].loss != pairs[b].loss) {
                state->loss[pairs[a].loss] = true;
                state->loss[pairs[b].loss] = true;
            }
        }
    }
}

// The peak a loss feature belongs to: the strongest 10 to 25 eV below it.
size_t FindLossParent(const SurveyState& state, size_t peak)
{
    const CorrectedInput& input = *state.input;
    size_t parent = SIZE_MAX;
    for (size_t i = 0; i < input.peaks.size(); i++) {
        int64_t offset = (int64_t)input.peaks[peak] - input.peaks[i];
        if (offset >= IDENTIFY_LOSS_LOW && offset <= IDENTIFY_LOSS_HIGH &&
            input.heights[peak] < IDENTIFY_LOSS_HEIGHT * input.heights[i] &&
            (parent == SIZE_MAX || input.heights[i] > input.heights[parent]))
            parent = i;
    }
    return parent;
}

double Measured(const SurveyState& state, int64_t corrected)
{
    return (double)(corrected - state.shift) / 100;
}

std::string GroupName(const ElementModel& model, size_t g)
{
    return model.groups[g].members.front()->name;
}

// The data file's record of the element's line at the peak, when one matches.
const EnergyRecord* FindLineRecord(const SurveyState& state, const ElementModel& model, size_t g,
                                   size_t peak, int64_t* delta)
{
    const EnergyRecord* best = NULL;
    for (const Match& match : (*state.matches)[peak]) {
        size_t group = 0;
        if (RecordElementKey(match.record) != model.elementKey ||
            !FindGroup(model, RecordLine(match.record), &group) || group != g)
            continue;
        if (best == NULL || Magnitude(match.delta) < Magnitude(*delta)) {
            best = match.record;
            *delta = match.delta;
        }
    }
    return best;
}

// The group's other lines, besides the one a row names.
std::vector<std::string> OthersInGroup(const ElementModel& model, size_t g,
                                       const std::string& named)
{
    std::vector<std::string> names;
    for (const PhotoLine* member : model.groups[g].members)
        if (named != member->name)
            names.push_back(member->name);
    return names;
}

IdentifiedLine MakeLine(IdentifyOutcome outcome, const std::string& name, size_t peak,
                        double expected)
{
    IdentifiedLine line = {outcome, name, "", peak, expected, NULL, 0, 0, {}, 0};
    return line;
}

// What the element predicts and lacks: lines with no peak, on a peak far
// too high, or under another element's peak.
void DescribeAbsentLines(const SurveyState& state, const ElementModel& model,
                         const Hypothesis& hypothesis, IdentifiedElement* element)
{
    for (const GroupVerdict& verdict : hypothesis.verdicts) {
        IdentifiedLine line = MakeLine(OUTCOME_MISSING, GroupName(model, verdict.group),
                                       verdict.peak, Measured(state, verdict.expected));
        if (verdict.outcome == LINE_MISSING) {
            element->absent.push_back(line);
        } else if (verdict.outcome == LINE_TOO_HIGH) {
            line.outcome = OUTCOME_TOO_HIGH;
            line.ratio = verdict.ratio;
            element->absent.push_back(line);
        } else if (verdict.outcome == LINE_SHARED) {
            line.outcome = OUTCOME_SHARED;
            line.takenBy = state.takenBy[verdict.peak];
            element->absent.push_back(line);
        }
    }
}

IdentifiedElement DescribeElement(const SurveyState& state, const ElementModel& model,
                                  const Hypothesis& hypothesis)
{
    IdentifiedElement element = {
        model.elementKey, model.z, hypothesis.score, hypothesis.confidence, false, 0, {}, {}};
    element.shifted = Magnitude(hypothesis.anchor->delta) > state.tolerance;
    element.mainDelta = (double)Magnitude(hypothesis.anchor->delta) / 100;
    DescribeAbsentLines(state, model, hypothesis, &element);
    for (size_t i = 0; i < hypothesis.verdicts.size(); i++) {
        const GroupVerdict& verdict = hypothesis.verdicts[i];
        if (verdict.outcome != LINE_FOUND && verdict.outcome != LINE_WEAK)
            continue;
        IdentifyOutcome outcome = i == 0                         ? OUTCOME_MAIN
                                  : verdict.outcome == LINE_WEAK ? OUTCOME_WEAK
                                                                 : OUTCOME_FOUND;
        IdentifiedLine line = MakeLine(outcome, GroupName(model, verdict.group), verdict.peak,
                                       Measured(state, verdict.expected));
        int64_t delta = 0;
        int64_t reference = verdict.expected;
        line.record = FindLineRecord(state, model, verdict.group, verdict.peak, &delta);
        if (line.record != NULL)
            reference = (int64_t)state.input->peaks[verdict.peak] + delta;
        line.reference = (double)reference / 100;
        line.ratio = i == 0 ? 0 : verdict.ratio;
        line.sameGroup = OthersInGroup(model, verdict.group,
                                       line.record != NULL ? RecordLine(line.record) : line.name);
        element.lines.push_back(line);
    }
    for (const AugerFind& auger : hypothesis.augers) {
        IdentifiedLine line =
            MakeLine(OUTCOME_AUGER, auger.line->name, auger.peak, Measured(state, auger.expected));
        line.family = auger.line->family;
        line.reference = (double)auger.expected / 100;
        element.lines.push_back(line);
    }
    return element;
}

void TakePeaks(SurveyState* state, const IdentifiedElement& element)
{
    for (const IdentifiedLine& line : element.lines) {
        state->takenBy[line.peak] = element.elementKey;
        TakePeak(&state->freePeaks, line.peak);
    }
}

// Confirmed: the main line and another line of share 0.5 or more found.
bool IsConfirmed(const Hypothesis& hypothesis)
{
    for (size_t i = 1; i < hypothesis.verdicts.size(); i++)
        if (hypothesis.verdicts[i].outcome == LINE_FOUND &&
            hypothesis.verdicts[i].share >= IDENTIFY_MAJOR_SHARE)
            return true;
    return false;
}

// Before any peak is taken: the photoelectron lines of confirmed elements
// are closer evidence than another element's Auger line, whose energy is an
// estimate, so no Auger line takes them; the other Auger peaks of a
// confirmed element are kept for it, never taken for another's line.
void ClaimPeaks(SurveyState* state, const std::vector<ElementModel>& models)
{
    std::vector<Hypothesis> best;
    for (const ElementModel& model : models) {
        best.push_back(WeighElement(*state, model));
        if (!best.back().valid || !IsConfirmed(best.back()))
            continue;
        for (const GroupVerdict& verdict : best.back().verdicts)
            if (verdict.outcome == LINE_FOUND || verdict.outcome == LINE_WEAK)
                state->lineClaim[verdict.peak] = model.elementKey;
    }
    std::vector<int> reservedScore(state->input->peaks.size(), 0);
    for (size_t i = 0; i < models.size(); i++) {
        if (!best[i].valid || !IsConfirmed(best[i]))
            continue;
        for (const AugerFind& auger : best[i].augers) {
            unsigned claim = state->lineClaim[auger.peak];
            if ((claim != 0 && claim != models[i].elementKey) ||
                best[i].score <= reservedScore[auger.peak])
                continue;
            state->reservedBy[auger.peak] = models[i].elementKey;
            reservedScore[auger.peak] = best[i].score;
        }
    }
}

struct Queued {
    Hypothesis hypothesis;
    size_t model;
    size_t round;
};

// The peaks after the shift, and the range widened by the tolerance, in
// hundredths of an eV.
CorrectedInput CorrectInput(const SurveyInput& given, int64_t shift, int64_t tolerance)
{
    CorrectedInput input;
    for (double peak : given.peaks)
        input.peaks.push_back((uint32_t)(RoundToHundredths(peak) + shift));
    input.heights = given.heights;
    input.photonEnergy = given.photonEnergy;
    input.low = RoundToHundredths(given.low) + shift - tolerance;
    input.high = RoundToHundredths(given.high) + shift + tolerance;
    return input;
}

} // namespace

Identification IdentifySurvey(const Database* db, const IdentifySettings& settings,
                              const SurveyInput& given)
{
    Identification survey;
    if (given.peaks.empty())
        return survey;
    SurveyState state = {};
    state.tolerance = (uint32_t)RoundToHundredths(settings.tolerance);
    state.shift = RoundToHundredths(settings.shift);
    CorrectedInput input = CorrectInput(given, state.shift, state.tolerance);
    state.input = &input;
    // The records near each peak, chemical shifts included.
    RecordFilter wider = settings.filter;
    wider.tolerance = state.tolerance + IDENTIFY_CHEMICAL_SHIFT;
    std::vector<std::vector<Match>> matches;
    CollectMatches(db, wider, input.peaks.data(), input.peaks.size(), SIZE_MAX, &matches);
    state.matches = &matches;
    BuildPeakIndex(input.peaks, &state.index);
    FreeEveryPeak(state.index, &state.freePeaks);
    state.takenBy.assign(input.peaks.size(), 0);
    state.reservedBy.assign(input.peaks.size(), 0);
    state.lineClaim.assign(input.peaks.size(), 0);
    state.smallestHeight =
        input.heights.empty() ? 0 : *std::min_element(input.heights.begin(), input.heights.end());
    MarkLosses(&state);
    std::vector<ElementModel> models = BuildModels(state);
    ClaimPeaks(&state, models);

    auto worse = [&](const Queued& a, const Queued& b) {
        return Outranks(b.hypothesis, models[b.model].elementKey, a.hypothesis,
                        models[a.model].elementKey);
    };
    std::priority_queue<Queued, std::vector<Queued>, decltype(worse)> queue(worse);
    for (size_t i = 0; i < models.size(); i++) {
        Hypothesis best = WeighElement(state, models[i]);
        if (best.valid)
            queue.push({best, i, 0});
    }
    size_t round = 0;
    while (!queue.empty()) {
        Queued top = queue.top();
        queue.pop();
        if (top.round != round) { // peaks were taken since: weigh it again
            top.hypothesis = WeighElement(state, models[top.model]);
            top.round = round;
            if (top.hypothesis.valid)
                queue.push(top);
            continue;
        }
        IdentifiedElement element = DescribeElement(state, models[top.model], top.hypothesis);
        TakePeaks(&state, element);
        survey.elements.push_back(element);
        round++;
    }
    for (size_t peak = 0; peak < input.peaks.size(); peak++) {
        if (state.takenBy[peak] != 0)
            continue;
        size_t parent = state.loss[peak] ? FindLossParent(state, peak) : SIZE_MAX;
        survey.unexplained.push_back({peak, parent != SIZE_MAX, parent});
    }
    return survey;
}
