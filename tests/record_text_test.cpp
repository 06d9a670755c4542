// A record's five display strings and the typed-energy rule.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "database.h"
#include "fixture_image.h"
#include "record.h"

namespace
{

// The strings of a record's list, always RECORD_FIELD_COUNT of them.
std::vector<std::string> RecordStrings(const FixtureRecord& fixture)
{
    std::vector<unsigned char> image = BuildImage({fixture});
    char buffer[RECORD_TEXT_BUFFER_SIZE];
    memset(buffer, 'x', sizeof buffer);
    FormatRecord((const EnergyRecord*)(image.data() + DATABASE_HEADER_SIZE), buffer);
    std::vector<std::string> strings;
    const char* at = buffer;
    for (int i = 0; i < RECORD_FIELD_COUNT; i++, at = NextString(at))
        strings.push_back(at);
    EXPECT_EQ(*at, '\0') << "the list is closed by an empty string";
    return strings;
}

struct FormatCase {
    FixtureRecord record;
    std::vector<std::string> expected;
};

const FormatCase FORMAT_CASES[] = {
    {{71080, 0x00003039, "Fe", "2p3/2", "Fe2O3"}, {"Fe", "2p3/2", "Fe2O3", "710.80", "12345"}},
    {{71080, 0xC1003039, "Fe", "2p3/2", "Fe2O3"}, {"Fe", "2p3/2", "Fe2O3", "710.80", "A-12345"}},
    {{71080, 0x41003039, "Fe", "2p3/2", "Fe2O3"}, {"Fe", "2p3/2", "Fe2O3", "710.80", "A12345"}},
    {{71080, 0x80003039, "Fe", "2p3/2", "Fe2O3"}, {"Fe", "2p3/2", "Fe2O3", "710.80", "12345"}},
    {{0, 0, "C", "1s", "C"}, {"C", "1s", "C", "0.00", "0"}},
    {{148660, 0x00FFFFFF, "Al", "1s", "Al2O3"}, {"Al", "1s", "Al2O3", "1486.60", "16777215"}},
    {{0xFFFFFFFF, 0xFAFFFFFF, "U", "4f7/2", "UO2"},
     {"U", "4f7/2", "UO2", "42949672.95", "z-16777215"}},
    // Empty texts keep the energy and detail code in the list.
    {{28480, 0x42000007, "C", "1s", ""}, {"C", "1s", "", "284.80", "B7"}},
    {{28480, 7, "C", "", ""}, {"C", "", "", "284.80", "7"}},
    // The element is the symbol up to its first NUL: never a sixth, shifted column.
    {{28480, 7, "", "1s", "C"}, {"", "1s", "C", "284.80", "7"}},
    {{28480, 7, std::string("\0X", 2), "1s", "C"}, {"", "1s", "C", "284.80", "7"}},
};

} // namespace

TEST(FormatRecord, GivesTheFiveStringsOfEachRecord)
{
    for (const FormatCase& c : FORMAT_CASES) {
        SCOPED_TRACE(c.record.formula + " " + std::to_string(c.record.detailCode));
        EXPECT_EQ(RecordStrings(c.record), c.expected);
    }
}

TEST(FormatRecord, LongestTextsFitTheBuffer)
{
    std::string longest(RECORD_MAX_TEXT_LENGTH, 'x');
    std::vector<std::string> strings =
        RecordStrings({0xFFFFFFFF, 0xFAFFFFFF, "Xx", longest, longest});
    EXPECT_EQ(strings[1], longest);
    EXPECT_EQ(strings[2], longest);
    EXPECT_EQ(strings[4], "z-16777215");
}

TEST(FormatRecord, NullArgumentsWriteNothing)
{
    char buffer[4] = "abc";
    FormatRecord(NULL, buffer);
    EXPECT_STREQ(buffer, "abc");
    std::vector<unsigned char> image = BuildImage({{1, 1, "C", "1s", "C"}});
    FormatRecord((const EnergyRecord*)(image.data() + 16), NULL);
}

TEST(CopyText, CopiesExactlyNBytesAndTerminates)
{
    char buffer[8];
    memset(buffer, 'x', sizeof buffer);
    char* next = CopyText(buffer, "abcdef", 3);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(next, buffer + 4);
    EXPECT_EQ(buffer[4], 'x');
}

struct EnergyCase {
    const char* typed;
    uint32_t value;
    const char* written;
};

const EnergyCase ENERGY_CASES[] = {
    {"", 0, "0.00"},
    {"284.8", 28480, "284.80"},
    {"1.234", 123, "1.23"},
    {".5", 50, "0.50"},
    {"12", 1200, "12.00"},
    {"1.", 100, "1.00"},
    {"1.2.3", 123, "1.23"},
    {"abc", 0, "0.00"},
    {"0.005", 0, "0.00"},
    {"007.10", 710, "7.10"},
    {"-5", 500, "5.00"},
    {"1,5", 1500, "15.00"},
    {" 284.80 eV", 28480, "284.80"},
    // Saturates instead of wrapping modulo 2^32.
    {"9999999999", 999999999, "9999999.99"},
    {"9999999.99", 999999999, "9999999.99"},
    {"10000000", 999999999, "9999999.99"},
    {"42949673", 999999999, "9999999.99"},
    {"9999999.98", 999999998, "9999999.98"},
};

TEST(EnergyText, TypedTextGivesValueAndCanonicalText)
{
    for (const EnergyCase& c : ENERGY_CASES) {
        SCOPED_TRACE(std::string("typed \"") + c.typed + "\"");
        uint32_t value = ParseEnergyText(c.typed, ENERGY_FIELD_MAX_CHARS);
        EXPECT_EQ(value, c.value);
        char written[16];
        FormatEnergy(value, written);
        EXPECT_STREQ(written, c.written);
        // The text written back fits the field and reads back as the same value,
        // so a second Find searches the same window.
        EXPECT_LE(strlen(written), (size_t)ENERGY_FIELD_MAX_CHARS);
        EXPECT_EQ(ParseEnergyText(written, ENERGY_FIELD_MAX_CHARS), value);
    }
}

TEST(EnergyText, ReadsAtMostTheFieldWidth)
{
    EXPECT_EQ(ParseEnergyText("1234567.8912345", ENERGY_FIELD_MAX_CHARS), 123456789u);
    EXPECT_EQ(ParseEnergyText("          5", ENERGY_FIELD_MAX_CHARS), 0u);
    EXPECT_EQ(ParseEnergyText(NULL, ENERGY_FIELD_MAX_CHARS), 0u);
}

TEST(ElementKey, TypedSymbolsGiveTheRecordsKey)
{
    EXPECT_EQ(ElementKeyFromText("Fe"), 0x6546u);
    EXPECT_EQ(ElementKeyFromText("C"), 0x0043u);
    EXPECT_EQ(ElementKeyFromText(""), 0u);
    std::vector<unsigned char> image = BuildImage({{1, 0, "Fe", "2p", "Fe"}});
    EXPECT_EQ(RecordElementKey((const EnergyRecord*)(image.data() + 16)), 0x6546u);
}
