// The identification's findings in words.
#include "evidence.h"

#include <stdio.h>

#include "text.h"

namespace
{

std::string Energy(double eV)
{
    return FormatHundredths(RoundToHundredths(eV), false);
}

std::string RatioText(double ratio)
{
    return FormatNumber(ratio, 2);
}

std::string UnderSamePeak(const IdentifiedLine& line)
{
    std::string names;
    for (const std::string& name : line.sameGroup)
        names += (names.empty() ? "" : ", ") + name;
    return names.empty() ? "" : "; " + names + " under the same peak";
}

std::string HeightText(const IdentifiedLine& line)
{
    if (line.ratio == 0)
        return "";
    return ", height " + RatioText(line.ratio) + "x the main line's prediction";
}

// The main line's evidence: what the element predicts and lacks.
std::string DescribeMainLine(const IdentifiedElement& element, const IdentifiedLine& line)
{
    std::string text = "main line (strongest expected)";
    if (element.shifted)
        text +=
            ", " + Energy(element.mainDelta) + " eV from the data file's value: a chemical shift";
    std::string missing, elsewhere;
    for (const IdentifiedLine& absent : element.absent) {
        std::string where = absent.name + " at " + Energy(absent.expected);
        if (absent.outcome == OUTCOME_MISSING)
            missing += (missing.empty() ? "" : ", ") + where;
        else if (absent.outcome == OUTCOME_TOO_HIGH)
            elsewhere += "; " + where + " is on a peak " + RatioText(absent.ratio) +
                         "x too high: another element's";
        else if (absent.outcome == OUTCOME_SHARED)
            elsewhere += "; " + where + " under " + ElementSymbol(absent.takenBy) + "'s peak";
    }
    if (!missing.empty())
        text += "; no peak for " + missing;
    return text + elsewhere + UnderSamePeak(line);
}

} // namespace

std::string DescribeLineEvidence(const IdentifiedElement& element, const IdentifiedLine& line)
{
    switch (line.outcome) {
    case OUTCOME_MAIN:
        return DescribeMainLine(element, line);
    case OUTCOME_FOUND:
        return "found at the main line's offset" + HeightText(line) + UnderSamePeak(line);
    case OUTCOME_WEAK:
        return "weaker than predicted: found at the main line's offset" + HeightText(line) +
               UnderSamePeak(line);
    case OUTCOME_AUGER:
        return line.family + " Auger line, expected near " + Energy(line.expected);
    default:
        return "";
    }
}

std::string DescribeUnexplained(const UnexplainedPeak& peak, const std::vector<double>& peaks)
{
    if (!peak.loss)
        return "unexplained";
    int64_t offset = RoundToHundredths(peaks[peak.peak]) - RoundToHundredths(peaks[peak.parent]);
    return "loss feature (plasmon or shake-up): " + FormatHundredths(offset, false) +
           " eV above the peak at " + Energy(peaks[peak.parent]) + ", an offset that repeats";
}

std::string LabelLine(const IdentifiedLine& line)
{
    return line.name + (line.outcome == OUTCOME_AUGER ? " (Auger)" : "");
}
