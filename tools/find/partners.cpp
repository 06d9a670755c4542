// Spin-orbit partners of matched records, found in one walk over the file.
#include "partners.h"

#include <ctype.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include "matching.h"

namespace {

// One flag per element key: the two symbol bytes read as a u16.
enum { PARTNER_ELEMENT_KEYS = 1 << (2 * CHAR_BIT) };

// A place in a PeakIndex that does not exist.
const size_t PEAK_PLACE_NONE = SIZE_MAX;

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
// l and j, hashed (FNV-1a) so that no text is copied for the walk's lookups;
// a group's members are compared in full before they are used.
uint64_t DoubletKey(const EnergyRecord* record, const SpinOrbitLine& line, unsigned twiceJ)
{
    uint64_t hash = 14695981039346656037ull;
    auto mix = [&hash](unsigned char byte) { hash = (hash ^ byte) * 1099511628211ull; };
    mix(record->symbol1);
    mix(record->symbol2);
    for (const char* at = RecordFormula(record); *at != '\0'; at++)
        mix((unsigned char)*at);
    mix(0);
    mix((unsigned char)line.n);
    mix((unsigned char)line.l);
    mix((unsigned char)twiceJ);
    return hash;
}

// Whether candidate is of wanter's doublet with the other j.
bool IsPartnerOf(const EnergyRecord* candidate, const EnergyRecord* wanter)
{
    SpinOrbitLine a;
    SpinOrbitLine b;
    return RecordElementKey(candidate) == RecordElementKey(wanter) &&
           ParseSpinOrbitLine(RecordLine(candidate), &a) &&
           ParseSpinOrbitLine(RecordLine(wanter), &b) && a.n == b.n && a.l == b.l &&
           a.twiceJ == PartnerTwiceJ(b) &&
           strcmp(RecordFormula(candidate), RecordFormula(wanter)) == 0;
}

// The records wanting a partner of one key, and the records of that key.
struct DoubletGroup {
    std::vector<RecordRef> wanters;
    std::vector<const EnergyRecord*> partners;
};

struct PartnerSearch {
    std::vector<bool> elements;  // element keys with a record that wants a partner
    std::unordered_map<uint64_t, DoubletGroup> groups;  // by the partners' key
};

int OfferPartner(const EnergyRecord* candidate, void* context)
{
    PartnerSearch* search = (PartnerSearch*)context;
    SpinOrbitLine line;
    if (!search->elements[RecordElementKey(candidate)] ||
        !ParseSpinOrbitLine(RecordLine(candidate), &line))
        return 1;
    auto group = search->groups.find(DoubletKey(candidate, line, line.twiceJ));
    if (group != search->groups.end())
        group->second.partners.push_back(candidate);
    return 1;
}

// The slow way, for hashed keys that collide: every candidate compared.
void ChooseAmongMatching(RecordRef wanter, const std::vector<const EnergyRecord*>& candidates,
                         PartnerTable* table)
{
    const EnergyRecord* record = wanter.record;
    SpinOrbitLine own;
    ParseSpinOrbitLine(RecordLine(record), &own);
    bool upper = own.twiceJ == 2 * own.l + 1;
    const EnergyRecord* best = NULL;
    for (const EnergyRecord* candidate : candidates) {
        int64_t distance = (int64_t)RecordEnergy(candidate) - RecordEnergy(record);
        if (!IsPartnerOf(candidate, record) || (upper && distance < 0) || (!upper && distance > 0))
            continue;
        if (best == NULL ||
            Magnitude(distance) < Magnitude((int64_t)RecordEnergy(best) - RecordEnergy(record)))
            best = candidate;
    }
    table->partner[wanter.ordinal] = best;
}

// Each wanter's nearest partner on its side, by binary search in the
// partners sorted by energy (file order among equal energies).
void ChoosePartners(DoubletGroup* group, PartnerTable* table)
{
    std::vector<const EnergyRecord*>& partners = group->partners;
    std::stable_sort(partners.begin(), partners.end(),
                     [](const EnergyRecord* a, const EnergyRecord* b) {
                         return RecordEnergy(a) < RecordEnergy(b);
                     });
    auto byEnergy = [](const EnergyRecord* record, uint32_t energy) {
        return RecordEnergy(record) < energy;
    };
    if (partners.empty())
        return;  // every wanter keeps its null partner
    // Hashed keys that collide mix doublets: then every candidate is compared.
    bool oneDoublet = true;
    for (const EnergyRecord* partner : partners)
        oneDoublet = oneDoublet && IsPartnerOf(partner, group->wanters.front().record);
    for (RecordRef wanter : group->wanters)
        oneDoublet = oneDoublet && IsPartnerOf(partners.front(), wanter.record);
    for (RecordRef wanter : group->wanters) {
        if (!oneDoublet) {
            ChooseAmongMatching(wanter, partners, table);
            continue;
        }
        const EnergyRecord* record = wanter.record;
        SpinOrbitLine own;
        ParseSpinOrbitLine(RecordLine(record), &own);
        uint32_t energy = RecordEnergy(record);
        auto at = std::lower_bound(partners.begin(), partners.end(), energy, byEnergy);
        if (own.twiceJ == 2 * own.l + 1) {  // its partner lies above it
            table->partner[wanter.ordinal] = at != partners.end() ? *at : NULL;
            continue;
        }
        // The last partner at or below its energy.
        auto above = std::upper_bound(partners.begin(), partners.end(), energy,
                                      [](uint32_t value, const EnergyRecord* partner) {
                                          return value < RecordEnergy(partner);
                                      });
        table->partner[wanter.ordinal] = above != partners.begin() ? *(above - 1) : NULL;
    }
}

// The first place from place on whose peak may serve: free, and not own.
size_t FindServingFrom(const PeakIndex& index, const FreePeaks* freePeaks, size_t place,
                       size_t own)
{
    for (;;) {
        if (freePeaks != NULL) {
            auto at = freePeaks->places.lower_bound(place);
            place = at == freePeaks->places.end() ? index.sorted.size() : *at;
        }
        if (place >= index.sorted.size() || index.sorted[place].second != own)
            return place;
        place++;
    }
}

// The last place before place whose peak may serve, or PEAK_PLACE_NONE.
size_t FindServingBefore(const PeakIndex& index, const FreePeaks* freePeaks, size_t place,
                         size_t own)
{
    while (place > 0) {
        if (freePeaks != NULL) {
            auto at = freePeaks->places.lower_bound(place);
            if (at == freePeaks->places.begin())
                return PEAK_PLACE_NONE;
            place = *std::prev(at);
        } else {
            place--;
        }
        if (index.sorted[place].second != own)
            return place;
    }
    return PEAK_PLACE_NONE;
}

// The first place of the peaks at energy or above.
size_t FindFirstPlace(const PeakIndex& index, int64_t energy)
{
    auto at = std::lower_bound(index.sorted.begin(), index.sorted.end(), energy,
                               [](const std::pair<uint32_t, size_t>& peak, int64_t value) {
                                   return (int64_t)peak.first < value;
                               });
    return (size_t)(at - index.sorted.begin());
}

}  // namespace

bool ParseSpinOrbitLine(const char* text, SpinOrbitLine* line)
{
    size_t digits = strspn(text, "0123456789");
    if (digits == 0 || digits > 2)
        return false;
    line->n = 0;
    for (size_t i = 0; i < digits; i++)
        line->n = line->n * 10 + (unsigned)(text[i] - '0');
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

void FindPartnerRecords(const Database* db, const std::vector<RecordRef>& records,
                        PartnerTable* table)
{
    size_t count = DatabaseRecordCount(db);
    if (table->partner.size() != count) {
        table->partner.assign(count, NULL);
        table->looked.assign(count, 0);
    }
    PartnerSearch search;
    search.elements.assign(PARTNER_ELEMENT_KEYS, false);
    for (RecordRef ref : records) {
        SpinOrbitLine line;
        if (ref.ordinal >= count || table->looked[ref.ordinal])
            continue;
        table->looked[ref.ordinal] = 1;
        if (!ParseSpinOrbitLine(RecordLine(ref.record), &line))
            continue;
        search.elements[RecordElementKey(ref.record)] = true;
        search.groups[DoubletKey(ref.record, line, PartnerTwiceJ(line))].wanters.push_back(ref);
    }
    if (search.groups.empty())
        return;
    WalkRecords(db, OfferPartner, &search);
    for (auto& group : search.groups)
        ChoosePartners(&group.second, table);
}

void BuildPeakIndex(const std::vector<uint32_t>& corrected, PeakIndex* index)
{
    index->sorted.clear();
    for (size_t i = 0; i < corrected.size(); i++)
        index->sorted.push_back({corrected[i], i});
    std::sort(index->sorted.begin(), index->sorted.end());
}

const EnergyRecord* PartnerOf(const PartnerTable& table, uint32_t ordinal)
{
    return ordinal < table.partner.size() ? table.partner[ordinal] : NULL;
}

void FreeEveryPeak(const PeakIndex& index, FreePeaks* freePeaks)
{
    freePeaks->places.clear();
    freePeaks->place.assign(index.sorted.size(), 0);
    for (size_t place = 0; place < index.sorted.size(); place++) {
        freePeaks->places.insert(freePeaks->places.end(), place);
        freePeaks->place[index.sorted[place].second] = place;
    }
}

void TakePeak(FreePeaks* freePeaks, size_t peak)
{
    freePeaks->places.erase(freePeaks->place[peak]);
}

bool FindNearestPeak(const PeakIndex& index, const FreePeaks* freePeaks, int64_t expected,
                     uint32_t tolerance, size_t own, size_t* place)
{
    // The nearest peak lies at the first serving place at or above expected,
    // or at the last one below it.
    size_t first = FindFirstPlace(index, expected);
    size_t above = FindServingFrom(index, freePeaks, first, own);
    size_t below = FindServingBefore(index, freePeaks, first, own);
    if (below != PEAK_PLACE_NONE) {  // of equal energies, the first given serves
        size_t run = FindFirstPlace(index, index.sorted[below].first);
        below = FindServingFrom(index, freePeaks, run, own);
    }
    bool aboveNear = above < index.sorted.size() &&
                     (int64_t)index.sorted[above].first - expected <= tolerance;
    bool belowNear = below != PEAK_PLACE_NONE &&
                     expected - (int64_t)index.sorted[below].first <= tolerance;
    if (belowNear && aboveNear)  // as near: the lower energy
        aboveNear = (int64_t)index.sorted[above].first - expected <
                    expected - (int64_t)index.sorted[below].first;
    *place = aboveNear ? above : below;
    return aboveNear || belowNear;
}

PartnerEvidence WeighPartner(const PartnerTable& table, const PeakIndex* peaks,
                             const Match& match, uint32_t measured, size_t own,
                             uint32_t tolerance, const FreePeaks* freePeaks)
{
    PartnerEvidence evidence = {false, "", 0, false, 0, 0};
    const EnergyRecord* record = match.record;
    const EnergyRecord* partner = PartnerOf(table, match.ordinal);
    if (partner == NULL)
        return evidence;
    evidence.exists = true;
    evidence.line = RecordLine(partner);
    evidence.expected = (int64_t)measured + RecordEnergy(partner) - RecordEnergy(record);
    if (peaks == NULL)
        return evidence;
    size_t place = 0;
    evidence.found = FindNearestPeak(*peaks, freePeaks, evidence.expected, tolerance, own, &place);
    if (evidence.found) {
        evidence.foundPeak = peaks->sorted[place].second;
        evidence.foundEnergy = peaks->sorted[place].first;
    }
    return evidence;
}
