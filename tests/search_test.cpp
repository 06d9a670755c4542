// The energy window, the match rule and the ordering of records.
#include <gtest/gtest.h>

#include <string.h>

#include <vector>

#include "database.h"
#include "fixture_image.h"
#include "match.h"
#include "ordering.h"

namespace
{

struct WindowCase {
    uint32_t energy, dispersion, low, high;
};

const WindowCase WINDOW_CASES[] = {
    {28480, 50, 28430, 28530},
    {100, 500, 0, 600},                     // dispersion larger than the energy
    {0, 0xFFFFFFFF, 0, 0xFFFFFFFF},         // Show this: every energy
    {999999999, 0xFFFFFFF0, 0, 0xFFFFFFFF}, // saturates rather than wrapping
    {0xFFFFFFFF, 1, 0xFFFFFFFE, 0xFFFFFFFF},
    {500, 0, 500, 500},
};

// Records laid out in one image, addressed by index.
struct RecordSet {
    std::vector<unsigned char> image;
    std::vector<const EnergyRecord*> records;
};

int Collect(const EnergyRecord* record, void* context)
{
    ((std::vector<const EnergyRecord*>*)context)->push_back(record);
    return 1;
}

RecordSet MakeRecords(const std::vector<FixtureRecord>& fixtures)
{
    RecordSet set;
    set.image = BuildImage(fixtures);
    Database db = {};
    AttachDatabaseImage(&db, set.image.data(), set.image.size());
    WalkRecords(&db, Collect, &set.records);
    return set;
}

int Sign(int value)
{
    return (value > 0) - (value < 0);
}

} // namespace

TEST(SearchWindow, EndsAreClampedNotWrapped)
{
    for (const WindowCase& c : WINDOW_CASES) {
        SCOPED_TRACE(std::to_string(c.energy) + " +- " + std::to_string(c.dispersion));
        SearchWindow window = ComputeSearchWindow(c.energy, c.dispersion);
        EXPECT_EQ(window.low, c.low);
        EXPECT_EQ(window.high, c.high);
    }
}

TEST(MatchRecord, ElementAndWindowDecideAndChosenElementsNeedTheirLine)
{
    RecordSet set = MakeRecords({
        {28430, 0, "C", "1s", "C"},
        {28530, 0, "C", "1s", "C"},
        {28531, 0, "C", "1s", "C"},
        {28480, 0, "Fe", "2p", "Fe"},
        {28480, 0, "", "1s", "?"},
    });
    SearchWindow window = ComputeSearchWindow(28480, 50);
    const unsigned C = 0x43, FE = 0x6546;
    struct {
        int record;
        unsigned key;
        MatchResult expected;
    } cases[] = {
        {0, 0, MATCH_YES},
        {1, 0, MATCH_YES},
        {2, 0, MATCH_NO},
        {0, C, MATCH_IF_LINE_CHECKED},
        {2, C, MATCH_NO},
        {3, C, MATCH_NO},
        {3, FE, MATCH_IF_LINE_CHECKED},
        {3, 0, MATCH_YES},
        // A record without a symbol is key 0 and needs a checked line even
        // when no element is chosen.
        {4, 0, MATCH_IF_LINE_CHECKED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.record) + " key " + std::to_string(c.key));
        EXPECT_EQ(MatchRecord(set.records[c.record], c.key, window), c.expected);
    }
}

TEST(CompareRecords, EachColumnOrdersAsTheListShowsIt)
{
    RecordSet set = MakeRecords({
        {100, 0x41000000 | 12, "F", "1s", "F2"},         // 0: A12
        {0xFFFFFFFF, 0xC1000000 | 12, "Fe", "2p", "Fe"}, // 1: A-12
        {1, 12345, "Fe", "2p", "FeO"},                   // 2: 12345
        {0x80000000, 0x41000001, "C", "1s", "C"},        // 3: A1
    });
    const std::vector<const EnergyRecord*>& r = set.records;
    struct {
        int a, b;
        SortKey key;
        int expected;
    } cases[] = {
        {0, 1, SORT_ELEMENT, -1}, // F before Fe ascending
        {0, 1, SORT_ELEMENT | 0x100, 1},
        {3, 0, SORT_ELEMENT, -1},
        {1, 2, SORT_LINE, 0},
        {1, 2, SORT_FORMULA, -1},
        // Energies more than 2^31 apart still order as numbers.
        {2, 1, SORT_ENERGY, -1},
        {1, 2, SORT_ENERGY, 1},
        {3, 2, SORT_ENERGY, 1},
        {2, 1, SORT_ENERGY | 0x100, 1},
        {2, 1, 7, -1},            // unknown columns sort by energy
        {0, 1, SORT_DETAILS, 0},  // A12 equals A-12
        {2, 3, SORT_DETAILS, -1}, // 12345 before A1
        {3, 0, SORT_DETAILS, -1},
        {0, 0, SORT_FORMULA | 0x100, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.a) + " vs " + std::to_string(c.b) + " key " +
                     std::to_string(c.key));
        EXPECT_EQ(Sign(CompareRecordsBy(r[c.a], r[c.b], c.key, strcmp)), c.expected);
    }
}

TEST(SortKey, ClickOnTheSameColumnTogglesAnotherStartsAscending)
{
    struct {
        SortKey old;
        unsigned clicked;
        SortKey expected;
    } cases[] = {
        {SORT_KEY_INITIAL, SORT_ENERGY, SORT_ENERGY | 0x100},
        {SORT_KEY_INITIAL, SORT_FORMULA, SORT_FORMULA},
        {SORT_FORMULA, SORT_FORMULA, SORT_FORMULA | 0x100},
        {SORT_FORMULA | 0x100, SORT_FORMULA, SORT_FORMULA},
        {SORT_FORMULA | 0x100, SORT_LINE, SORT_LINE},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NextSortKey(c.old, c.clicked), c.expected);
}
