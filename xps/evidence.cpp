// The identification's findings in words.
#include "evidence.h"

#include <math.h>
#include <stdio.h>

#include "line_table.h"
#include "text.h"

namespace
{

// Rounds to hundredths before formatting, and the false flag leaves positive values unsigned,
// where Signed passes true. No unit is added: a caller that wants "eV" appends it, and AbsentText
// leaves it out.
std::string Energy(double eV)
{
    return FormatHundredths(RoundToHundredths(eV), false);
}

std::string Signed(double eV)
{
    return FormatHundredths(RoundToHundredths(eV), true);
}

// A ratio or a margin, two decimals; beyond what any measurement gives,
// its order of magnitude, so a number never runs on or turns infinite.
std::string RatioText(double ratio)
{
    return FormatNumber(ratio, 2);
}

// Gives nothing when the line stands alone in its group; otherwise the text starts with its own ";
// " so it can be appended to a sentence. Names "3p3/2" and "3p1/2" give "; 3p3/2, 3p1/2 under the
// same peak".
std::string UnderSamePeak(const IdentifiedLine& line)
{
    std::string names;
    for (const std::string& name : line.sameGroup)
        names += (names.empty() ? "" : ", ") + name;
    return names.empty() ? "" : "; " + names + " under the same peak";
}

std::string StrengthText(const IdentifiedLine& line)
{
    // Zero marks a ratio that was not measured. DescribeState leaves it so for lines of the main
    // group, for a list without heights, and for weak lines that share one column and have no
    // coefficient of their own.
    if (line.ratio == 0)
        return "";
    return ", " + RatioText(line.ratio) + "x the strength its main line predicts";
}

std::string OffsetText(const IdentifiedElement& element, double tolerance)
{
    // An offset up to and including the tolerance, either way, goes unmentioned. Beyond it the
    // magnitude is printed and the sign becomes a word: -1.8 at a tolerance of 0.5 reads as 1.8 eV
    // below.
    if (fabs(element.offset) <= tolerance)
        return "";
    return "; its lines " + Energy(fabs(element.offset)) + " eV " +
           (element.offset > 0 ? "above" : "below") +
           " their reference, against the other elements: a chemical shift";
}

std::string AbsentText(const IdentifiedElement& element)
{
    // Two texts are gathered in one pass. Missing lines share a single "no peak for" clause and
    // are joined by commas, while each line that fell on another element's peak makes a clause of
    // its own with its own "; ".
    std::string missing, elsewhere;
    for (const IdentifiedLine& absent : element.absent) {
        std::string where = absent.name + " at " + Energy(absent.expected);
        if (absent.outcome == OUTCOME_MISSING)
            missing += (missing.empty() ? "" : ", ") + where;
        else if (absent.outcome == OUTCOME_SHARED)
            elsewhere += "; " + where + " under " + SymbolOf(absent.takenBy) + "'s peak";
        else if (absent.outcome == OUTCOME_TOO_HIGH)
            elsewhere += "; " + where + " is on a peak " + RatioText(absent.ratio) +
                         "x too high: another element's";
    }
    // The missing lines come first whatever their order in the list, and their introduction is
    // added only when there are some; the rest already carries its separators.
    return (missing.empty() ? "" : "; no peak for " + missing) + elsewhere;
}

std::string RivalText(const IdentifiedElement& element)
{
    if (element.alternatives.empty())
        return "";
    std::string names;
    // Keeps the order in which FindAlternatives added the rivals: 29 and 59 give "; or Cu or Pr:
    // ...".
    for (size_t i = 0; i < element.alternatives.size(); i++)
        names += (i == 0 ? "" : " or ") + SymbolOf(element.alternatives[i]);
    return "; or " + names + ": its lines explain these peaks nearly as well";
}

std::string MarginText(const IdentifiedElement& element)
{
    // DescribeState sets this flag when the evidence is under 2.5 times the threshold. With a
    // prior of 1 the threshold is 40, so evidence of 90 gives 2.25 and the element is only
    // possible.
    if (!element.possible)
        return "";
    return "; possible: the spectrum asks for it, but by a small margin";
}

std::string RareText(const IdentifiedElement& element)
{
    return element.rare ? "; a rare element, named because two of its lines sit on peaks" : "";
}

std::string DescribeMainLine(const IdentifiedElement& element, const IdentifiedLine& line,
                             double tolerance)
{
    // Every piece is either empty or begins with "; ", so they join without separators here; a new
    // piece must do the same. No strength is given, because the main line is what the other lines
    // are measured against.
    return "main line" + OffsetText(element, tolerance) + MarginText(element) + RareText(element) +
           RivalText(element) + AbsentText(element) + UnderSamePeak(line);
}

std::string Above(const IdentifiedLine& line)
{
    // The loss is the peak's energy less the place expected for the parent line, whose name this
    // is.
    return line.name + ", " + Energy(line.loss) + " eV above it";
}

const char* RuleText(IdentifyRule rule)
{
    // Each sentence starts in lower case and has no full stop, because DescribeVerdict puts the
    // symbol before it and may add a rival in brackets before closing it. A value outside the
    // listed rules falls through to the empty text.
    switch (rule) {
    case RULE_NAMED:
        return "named: its lines explain enough of the spectrum for its prior";
    case RULE_POSSIBLE:
        return "named as possible: its lines explain enough of the spectrum, by a small margin";
    case RULE_NOT_IN_RANGE:
        return "not named: none of its lines of weight lies inside the survey";
    case RULE_NO_PEAK:
        return "not named: no peak lies where its strongest lines would be";
    case RULE_TOO_LITTLE:
        return "not named: its lines would explain too little of the spectrum for its prior";
    case RULE_EXPLAINED:
        return "not named: another element's lines explain its peaks better";
    case RULE_RARE_ONE_LINE:
        return "not named: a rare element is named only on two of its lines, and fewer sit "
               "on peaks";
    case RULE_UNCONFIRMED:
        return "not named: fewer than two of its lines sit on peaks of their own, where its "
               "other lines of weight should show";
    case RULE_NOT_CANDIDATE:
        return "not named: not among the elements asked for";
    }
    return "";
}

} // namespace

std::string SymbolOf(unsigned z)
{
    // The lookup may give null, and building a std::string from a null pointer is undefined, so
    // null becomes the empty text here for all callers.
    const char* symbol = LineTableSymbol(z);
    return symbol != NULL ? symbol : "";
}

std::string DescribeLineEvidence(const IdentifiedElement& element, const IdentifiedLine& line,
                                 double tolerance)
{
    // The tolerance matters only to the main line, the one case that also reports facts about the
    // whole element.
    switch (line.outcome) {
    case OUTCOME_MAIN:
        return DescribeMainLine(element, line, tolerance);
    case OUTCOME_FOUND:
        return "at the main line's offset" + StrengthText(line) + UnderSamePeak(line);
    case OUTCOME_AUGER:
        // The expected place is the estimate from before the line was moved to meet the spectrum,
        // so the peak itself may lie some eV away.
        return line.family + " Auger line, expected near " + Energy(line.expected);
    case OUTCOME_SATELLITE:
        return "shake-up satellite of " + Above(line);
    case OUTCOME_PLASMON:
        return "plasmon loss of " + Above(line);
    case OUTCOME_LOSS:
        return "inelastic loss of " + Above(line);
    case OUTCOME_STATE:
        // A second state can lie on either side of its line, so the sign chooses the word and the
        // number is a magnitude: a loss of -1.8 reads as 1.8 eV below.
        return "a second chemical state of " + line.name + ", " + Energy(fabs(line.loss)) + " eV " +
               (line.loss >= 0 ? "above" : "below") + " it";
    // Absent lines have no peak of their own to describe; AbsentText reports them in the main
    // line's text.
    default:
        return "";
    }
}

std::string DescribeUnexplained(const UnexplainedPeak& peak)
{
    switch (peak.kind) {
    case UNEXPLAINED_VALENCE:
        return "valence band";
    case UNEXPLAINED_LOSS:
        return "loss feature (plasmon or shake-up)";
    default:
        return "unexplained";
    }
}

std::string LabelLine(const IdentifiedLine& line)
{
    // For a satellite, loss or second state the name is that of the parent line, so without the
    // suffix its label would be the same as the parent's own.
    switch (line.outcome) {
    case OUTCOME_AUGER:
        return line.name + " (Auger)";
    case OUTCOME_SATELLITE:
        return line.name + " shake-up";
    case OUTCOME_PLASMON:
        return line.name + " plasmon";
    case OUTCOME_LOSS:
        return line.name + " loss";
    case OUTCOME_STATE:
        return line.name + " (second state)";
    default:
        return line.name;
    }
}

std::string NameListedLine(const IdentifiedLine& line)
{
    return line.outcome == OUTCOME_AUGER ? line.name : LabelLine(line);
}

std::string DescribeVerdict(const ElementVerdict& verdict, const std::vector<double>& peaks)
{
    std::string text = SymbolOf(verdict.z) + ": " + RuleText(verdict.rule);
    // A rival of zero means none was recorded, and then the rule's sentence stands without
    // brackets.
    if (verdict.rule == RULE_EXPLAINED && verdict.rival != 0)
        text += " (" + SymbolOf(verdict.rival) + ")";
    text += ".\n";
    // ExplainElement fills the threshold only once it has found a model for the element. At zero
    // there is no evidence or offset to report, so the sentence is left out.
    if (verdict.threshold > 0)
        text += "Evidence " + RatioText(verdict.gain) + " against the " +
                RatioText(verdict.threshold) + " its prior asks; offset " + Signed(verdict.offset) +
                " eV.\n";
    for (const LineVerdict& line : verdict.lines) {
        // Where nothing was fitted there is no height to predict.
        text += "  " + line.name + (line.auger ? " (Auger)" : "") + " expected at " +
                Energy(line.expected) + " eV" +
                (line.predicted > 0 ? ", predicted " + RatioText(line.predicted) + " high" : "") +
                ": ";
        // SIZE_MAX stands for no peak and must be tested before the index is used. Other values
        // index the peaks given to the identification, so the caller must pass that same list in
        // the same order.
        if (line.peak == SIZE_MAX)
            text += "no peak there";
        else
            text += "peak at " + Energy(peaks[line.peak]) +
                    (line.explainedBy != 0 ? ", which " + SymbolOf(line.explainedBy) + " explains"
                                           : "");
        text += "\n";
    }
    return text;
}
