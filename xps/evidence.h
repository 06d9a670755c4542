// The identification's facts in words, as vantelix-find's evidence column
// and --why show them. The one place where a survey's findings become English.
#pragma once

#include <string>
#include <vector>

#include "identify.h"

// What a line of an element shows, in words: for the main line, also the
// element's offset, what it predicts and lacks, and its rivals. tolerance
// decides when an offset is a chemical shift.
std::string DescribeLineEvidence(const IdentifiedElement& element, const IdentifiedLine& line,
                                 double tolerance);

// Why a peak is unexplained: the valence band, or "unexplained".
std::string DescribeUnexplained(const UnexplainedPeak& peak);

// A line's label in pictures and lists: "2p3/2", "KL23L23 (Auger)",
// "2p3/2 shake-up".
std::string LabelLine(const IdentifiedLine& line);

// A line's name in a list's line column: the table's name, and for a
// satellite or loss also what it is ("2p3/2 plasmon"). An Auger line's
// family is plain from its name, so it is left bare.
std::string NameListedLine(const IdentifiedLine& line);

// The symbol of an atomic number ("Fe"), "" when unknown.
std::string SymbolOf(unsigned z);

// An element's verdict in a few lines of text (--why): named or not, the
// rule that decided, where its lines lie and what the spectrum holds there.
std::string DescribeVerdict(const ElementVerdict& verdict, const std::vector<double>& peaks);
