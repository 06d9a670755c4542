// Spin-orbit partners of matched records, found in one walk over the file.
#include "partners.h"

#include <ctype.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include "matching.h"

namespace {

unsigned ShellNumber(char letter)
{
    switch (tolower((unsigned char)letter)) {
    case 'p':
        return 1;
    case 'd':
        return 2;
    case 'f':
        return 3;
    default:
        return 0;
    }
}

unsigned PartnerTwiceJ(const SpinOrbitLine& line)
{
    return line.twiceJ == 2 * line.l + 1 ? 2 * line.l - 1 : 2 * line.l + 1;
}

// The key shared by a record and its partner's search: element, formula, n,
// l and j.
std::string DoubletKey(const EnergyRecord* record, const SpinOrbitLine& line, unsigned twiceJ)
{
    std::string key;
    key += (char)record->symbol1;
    key += (char)record->symbol2;
    key += RecordFormula(record);
    key += '\0';
    key += std::to_string(line.n) + "/" + std::to_string(line.l) + "/" + std::to_string(twiceJ);
    return key;
}

struct PartnerSearch {
    std::vector<bool> elements;  // element keys with a record that wants a partner
    std::unordered_map<std::string, std::vector<const EnergyRecord*>> wanted;  // by partner key
    PartnerTable* table;
};

int OfferPartner(const EnergyRecord* candidate, void* context)
{
    PartnerSearch* search = (PartnerSearch*)context;
    SpinOrbitLine line;
    if (!search->elements[RecordElementKey(candidate)] ||
        !ParseSpinOrbitLine(RecordLine(candidate), &line))
        return 1;
    auto wanters = search->wanted.find(DoubletKey(candidate, line, line.twiceJ));
    if (wanters == search->wanted.end())
        return 1;
    int64_t energy = RecordEnergy(candidate);
    for (const EnergyRecord* record : wanters->second) {
        SpinOrbitLine own;
        ParseSpinOrbitLine(RecordLine(record), &own);
        int64_t distance = energy - (int64_t)RecordEnergy(record);
        bool upper = own.twiceJ == 2 * own.l + 1;  // its partner lies above it
        if ((upper && distance < 0) || (!upper && distance > 0))
            continue;
        const EnergyRecord*& best = (*search->table)[record];
        if (best == NULL ||
            Magnitude(distance) < Magnitude((int64_t)RecordEnergy(best) - RecordEnergy(record)))
            best = candidate;
    }
    return 1;
}

}  // namespace

bool ParseSpinOrbitLine(const char* text, SpinOrbitLine* line)
{
    size_t digits = strspn(text, "0123456789");
    if (digits == 0 || digits > 2)
        return false;
    line->n = (unsigned)atoi(text);
    line->l = ShellNumber(text[digits]);
    if (line->l == 0)
        return false;
    const char* j = text + digits + 1;
    if (!isdigit((unsigned char)j[0]) || strcmp(j + 1, "/2") != 0)
        return false;
    line->twiceJ = (unsigned)(j[0] - '0');
    return line->twiceJ == 2 * line->l + 1 || line->twiceJ == 2 * line->l - 1;
}

std::string PartnerLineText(const char* line)
{
    SpinOrbitLine parsed;
    if (!ParseSpinOrbitLine(line, &parsed))
        return "";
    size_t digits = strspn(line, "0123456789");
    return std::string(line, digits + 1) + std::to_string(PartnerTwiceJ(parsed)) + "/2";
}

void FindPartnerRecords(const Database* db, const std::vector<const EnergyRecord*>& records,
                        PartnerTable* table)
{
    PartnerSearch search;
    search.elements.assign(0x10000, false);
    search.table = table;
    for (const EnergyRecord* record : records) {
        SpinOrbitLine line;
        if (table->count(record) != 0)
            continue;
        (*table)[record] = NULL;
        if (!ParseSpinOrbitLine(RecordLine(record), &line))
            continue;
        search.elements[RecordElementKey(record)] = true;
        search.wanted[DoubletKey(record, line, PartnerTwiceJ(line))].push_back(record);
    }
    if (!search.wanted.empty())
        WalkRecords(db, OfferPartner, &search);
}

void BuildPeakIndex(const std::vector<uint32_t>& corrected, PeakIndex* index)
{
    index->sorted.clear();
    for (size_t i = 0; i < corrected.size(); i++)
        index->sorted.push_back({corrected[i], i});
    std::sort(index->sorted.begin(), index->sorted.end());
}

PartnerEvidence WeighPartner(const PartnerTable& table, const PeakIndex* peaks,
                             const EnergyRecord* record, uint32_t measured, size_t own,
                             uint32_t tolerance, const std::vector<bool>* taken)
{
    PartnerEvidence evidence = {false, "", 0, false, 0, 0};
    auto entry = table.find(record);
    if (entry == table.end() || entry->second == NULL)
        return evidence;
    const EnergyRecord* partner = entry->second;
    evidence.exists = true;
    evidence.line = RecordLine(partner);
    evidence.expected = (int64_t)measured + RecordEnergy(partner) - RecordEnergy(record);
    if (peaks == NULL)
        return evidence;
    int64_t low = evidence.expected - tolerance;
    uint32_t start = (uint32_t)std::min<int64_t>(std::max<int64_t>(low, 0), UINT32_MAX);
    auto at = std::lower_bound(peaks->sorted.begin(), peaks->sorted.end(),
                               std::make_pair(start, (size_t)0));
    int64_t bestDistance = -1;
    for (; at != peaks->sorted.end() && (int64_t)at->first <= evidence.expected + tolerance; ++at) {
        if (at->second == own || (taken != NULL && (*taken)[at->second]))
            continue;
        int64_t distance = Magnitude((int64_t)at->first - evidence.expected);
        if (bestDistance < 0 || distance < bestDistance) {
            bestDistance = distance;
            evidence.found = true;
            evidence.foundPeak = at->second;
            evidence.foundEnergy = at->first;
        }
    }
    return evidence;
}
