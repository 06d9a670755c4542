// vantelix-find's matching: several energies answered in one walk. The
// corrected energies are sorted, so that each record is tested only against
// the energies whose window can hold it, and then with the dialog's own rule.
#include "matching.h"

#include <ctype.h>
#include <string.h>

#include <algorithm>

#include "match.h"
#include "ordering.h"

namespace
{

bool SameTextIgnoringCase(const char* a, const char* b)
{
    for (; *a != '\0' && *b != '\0'; a++, b++)
        if (tolower((unsigned char)*a) != tolower((unsigned char)*b))
            return false;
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

struct ElementSearch {
    unsigned typedKey;
    unsigned foundKey;
};

unsigned FoldKey(unsigned key)
{
    return (unsigned)tolower((int)(key & 0xFF)) | ((unsigned)tolower((int)(key >> 8)) << 8);
}

int FindElementSpelling(const EnergyRecord* record, void* context)
{
    ElementSearch* search = (ElementSearch*)context;
    if (FoldKey(RecordElementKey(record)) != search->typedKey)
        return 1;
    search->foundKey = RecordElementKey(record);
    return 0;
}

struct MatchQuery {
    const MatchRule* rule;
    const uint32_t* corrected;
    std::vector<uint32_t> order; // energy indices by corrected energy
    std::vector<std::vector<Match>>* matches;
    size_t held;
    size_t budget;
    bool overBudget;
    uint32_t ordinal; // of the record being visited
};

int CollectRecordMatches(const EnergyRecord* record, void* context)
{
    MatchQuery* query = (MatchQuery*)context;
    uint32_t ordinal = query->ordinal++;
    const FindOptions& options = *query->rule->options;
    int64_t energy = RecordEnergy(record);
    int64_t tolerance = options.tolerance;
    // The first energy whose window may reach this record: corrected >= energy - tolerance.
    auto first = std::lower_bound(query->order.begin(), query->order.end(), energy - tolerance,
                                  [query](uint32_t index, int64_t lowest) {
                                      return (int64_t)query->corrected[index] < lowest;
                                  });
    for (auto at = first; at != query->order.end(); ++at) {
        uint32_t corrected = query->corrected[*at];
        if ((int64_t)corrected > energy + tolerance)
            break;
        SearchWindow window = ComputeSearchWindow(corrected, options.tolerance);
        MatchResult result = MatchRecord(record, query->rule->elementKey, window);
        if (result == MATCH_NO ||
            (result == MATCH_IF_LINE_CHECKED && !IsLineChecked(options, RecordLine(record))))
            continue;
        (*query->matches)[*at].push_back(Match{record, energy - (int64_t)corrected, ordinal});
        if (++query->held > query->budget) {
            query->overBudget = true;
            return 0;
        }
    }
    return 1;
}

} // namespace

MatchRule MakeMatchRule(const Database* db, const FindOptions& options)
{
    MatchRule rule = {&options, ElementKeyFromText(options.element.c_str())};
    if (options.element.empty())
        return rule;
    ElementSearch search = {FoldKey(rule.elementKey), 0};
    WalkRecords(db, FindElementSpelling, &search);
    if (search.foundKey != 0)
        rule.elementKey = search.foundKey;
    return rule;
}

std::string ElementSymbol(unsigned elementKey)
{
    std::string symbol;
    if ((elementKey & 0xFF) != 0) {
        symbol += (char)(elementKey & 0xFF);
        if ((elementKey >> 8) != 0)
            symbol += (char)(elementKey >> 8);
    }
    return symbol;
}

std::string ElementShown(const MatchRule& rule)
{
    return ElementSymbol(rule.elementKey);
}

bool CollectMatches(const Database* db, const MatchRule& rule, const uint32_t* corrected,
                    size_t count, size_t budget, std::vector<std::vector<Match>>* matches)
{
    matches->assign(count, std::vector<Match>());
    MatchQuery query = {&rule, corrected, {}, matches, 0, budget, false, 0};
    for (uint32_t i = 0; i < count; i++)
        query.order.push_back(i);
    std::stable_sort(query.order.begin(), query.order.end(),
                     [corrected](uint32_t a, uint32_t b) { return corrected[a] < corrected[b]; });
    WalkRecords(db, CollectRecordMatches, &query);
    if (query.overBudget)
        matches->clear();
    return !query.overBudget;
}

int64_t Magnitude(int64_t value)
{
    return value < 0 ? -value : value;
}

void SortMatches(std::vector<Match>* matches, const FindOptions& options)
{
    if (options.sortGiven) {
        SortKey key = options.sortColumn |
                      (options.sortDescending ? SORT_DESCENDING << SORT_DIRECTION_SHIFT : 0u);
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
