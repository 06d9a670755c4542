// The data file: validation at open, what a failed open leaves held, the
// record walk.
#include <gtest/gtest.h>
#include <gtest/gtest-spi.h>

#include <algorithm>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <dirent.h>
#endif

#include "corpus_list.h"
#include "database.h"
#include "fixture_image.h"

namespace
{

#ifdef _WIN32
// Nobody holds the file when it can be opened for writing with no sharing.
bool NothingHolds(const std::string& path, int)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, NULL, OPEN_EXISTING, 0, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(file);
    return true;
}
int CountOpenDescriptors()
{
    return 0;
}
#else
int CountOpenDescriptors()
{
    int count = 0;
    DIR* dir = opendir("/proc/self/fd");
    if (dir == NULL)
        return 0;
    while (readdir(dir) != NULL)
        count++;
    closedir(dir);
    return count;
}
bool NothingHolds(const std::string&, int descriptorsBefore)
{
    return CountOpenDescriptors() == descriptorsBefore;
}
#endif

void ExpectClosed(const Database& db)
{
    EXPECT_EQ(db.view, nullptr);
    EXPECT_EQ(db.records, nullptr);
    EXPECT_EQ(db.mapping, nullptr);
    EXPECT_EQ(db.file, DATABASE_NO_FILE);
}

int CountRecord(const EnergyRecord*, void* context)
{
    ++*(int*)context;
    return 1;
}

int StopAtFirst(const EnergyRecord*, void* context)
{
    ++*(int*)context;
    return 0;
}

int CollectAddress(const EnergyRecord* record, void* context)
{
    ((std::vector<const EnergyRecord*>*)context)->push_back(record);
    return 1;
}

const std::vector<FixtureRecord> TWO_RECORDS = {
    {28420, 0, "C", "1s", "C"},
    {71080, 12345, "Fe", "2p3/2", "Fe2O3"},
};

} // namespace

TEST(DatabaseCorpus, EveryBrokenFileIsRejectedForItsReasonAndNothingStaysHeld)
{
    std::vector<CorpusEntry> corpus = LoadCorpus();
    ASSERT_FALSE(corpus.empty());
    for (const CorpusEntry& entry : corpus) {
        SCOPED_TRACE(entry.file);
        std::vector<unsigned char> bytes = ReadBytes(entry.file);
        DatabaseCheck check = CheckDatabaseImage(bytes.data(), bytes.size());
        EXPECT_EQ(check.status, entry.expected);
        // A reason that names a record stops at one, past the header.
        EXPECT_EQ(IsDatabaseStatusAtRecord(check.status), check.offset >= DATABASE_HEADER_SIZE);

        int before = CountOpenDescriptors();
        Database db = {};
        OpenDatabase(entry.file.c_str(), &db);
        ExpectClosed(db);
        EXPECT_TRUE(NothingHolds(entry.file, before));
    }
}

// A reason to refuse an image must have a broken file in the corpus that
// shows it; the reasons that come from the file system rather than the
// bytes (it cannot be opened or mapped, it is a folder or over 4 GiB) have
// their tests with the tools.
TEST(DatabaseCorpus, EveryReasonAnImageCanGiveHasABrokenFile)
{
    static const DatabaseStatus NOT_FROM_BYTES[] = {
        DATABASE_OK,        DATABASE_CANNOT_OPEN, DATABASE_NOT_REGULAR_FILE,
        DATABASE_TOO_LARGE, DATABASE_CANNOT_MAP,
    };
    std::set<DatabaseStatus> shown;
    for (const CorpusEntry& entry : LoadCorpus())
        shown.insert(entry.expected);
    for (int value = 0; DatabaseStatusName((DatabaseStatus)value) != NULL; value++) {
        DatabaseStatus status = (DatabaseStatus)value;
        if (std::find(std::begin(NOT_FROM_BYTES), std::end(NOT_FROM_BYTES), status) !=
            std::end(NOT_FROM_BYTES))
            continue;
        EXPECT_EQ(shown.count(status), 1u)
            << DatabaseStatusName(status) << " has no file in tests/corpus: add a case to "
            << "tests/corpus/make_corpus.py";
    }
}

TEST(DatabaseCorpus, ListLinesThatNameNoReasonFailTheTest)
{
    static const struct {
        const char* line;
        const char* failure; // empty when the line is a valid entry
    } cases[] = {
        {"kept.bin DATABASE_BAD_MAGIC", ""},
        {"", ""},
        {"typo.bin DATABASE_BAD_MAGICK", "not a reason to reject a file: DATABASE_BAD_MAGICK"},
        {"valid.bin DATABASE_OK", "not a reason to reject a file: DATABASE_OK"},
        {"lower.bin database_bad_magic", "not a reason to reject a file: database_bad_magic"},
        {"alone.bin", "not a FILE REASON pair"},
        {"three.bin DATABASE_BAD_MAGIC extra", "not a FILE REASON pair"},
    };
    std::string text;
    for (const auto& c : cases)
        text += std::string(c.line) + "\n";
    ASSERT_TRUE(
        WriteBytes("corpus_list_test.txt", std::vector<unsigned char>(text.begin(), text.end())));

    ::testing::TestPartResultArray failures;
    std::vector<CorpusEntry> corpus;
    {
        ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
        corpus = LoadCorpus("corpus_list_test.txt");
    }
    int failure = 0;
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
        if (cases[i].failure[0] == '\0')
            continue;
        SCOPED_TRACE(cases[i].line);
        ASSERT_LT(failure, failures.size());
        std::string message = failures.GetTestPartResult(failure++).message();
        EXPECT_NE(message.find("corpus_list_test.txt:" + std::to_string(i + 1) + ": "),
                  std::string::npos)
            << message;
        EXPECT_NE(message.find(cases[i].failure), std::string::npos) << message;
    }
    EXPECT_EQ(failure, failures.size());
    ASSERT_EQ(corpus.size(), 1u);
    EXPECT_EQ(corpus[0].file, "kept.bin");
    EXPECT_EQ(corpus[0].expected, DATABASE_BAD_MAGIC);
}

TEST(DatabaseStatus, EachReasonHasItsOwnNameAndDescription)
{
    std::vector<std::string> descriptions;
    int status = 0;
    for (; DatabaseStatusName((DatabaseStatus)status) != NULL; status++) {
        const char* name = DatabaseStatusName((DatabaseStatus)status);
        SCOPED_TRACE(name);
        DatabaseStatus found = DATABASE_OK;
        EXPECT_TRUE(FindDatabaseStatus(name, &found));
        EXPECT_EQ(found, (DatabaseStatus)status);
        descriptions.push_back(DescribeDatabaseStatus((DatabaseStatus)status));
    }
    // The tests find a reason in a tool's message by its description, so
    // none may be part of another.
    for (size_t i = 0; i < descriptions.size(); i++)
        for (size_t j = 0; j < descriptions.size(); j++)
            EXPECT_TRUE(i == j || descriptions[i].find(descriptions[j]) == std::string::npos)
                << descriptions[i] << " / " << descriptions[j];

    DatabaseStatus untouched = DATABASE_TOO_SMALL;
    EXPECT_FALSE(FindDatabaseStatus("DATABASE_", &untouched));
    EXPECT_EQ(untouched, DATABASE_TOO_SMALL);
    EXPECT_STREQ(DescribeDatabaseStatus((DatabaseStatus)status), "unknown error");
    EXPECT_FALSE(IsDatabaseStatusAtRecord((DatabaseStatus)status));
}

TEST(DatabaseOpen, SizesAtTheHeaderBoundary)
{
    std::vector<unsigned char> headerOnly = BuildImage({});
    ASSERT_EQ(headerOnly.size(), 16u);
    ASSERT_TRUE(WriteBytes("header_only.bin", headerOnly));

    Database db = {};
    OpenDatabase("header_only.bin", &db);
    ASSERT_NE(db.records, nullptr);
    EXPECT_EQ(db.records, (const EnergyRecord*)(db.view + 16));
    int visits = 0;
    WalkRecords(&db, CountRecord, &visits);
    EXPECT_EQ(visits, 0);
    CloseDatabase(&db);
    ExpectClosed(db);

    std::vector<unsigned char> fifteen(headerOnly.begin(), headerOnly.begin() + 15);
    fifteen[12] = 15;
    EXPECT_EQ(CheckDatabaseImage(fifteen.data(), fifteen.size()).status, DATABASE_TOO_SMALL);
}

TEST(DatabaseOpen, MissingFileHoldsNothing)
{
    Database db = {};
    db.view = (const unsigned char*)&db; // stale values must be reset
    OpenDatabase("no_such_file.bin", &db);
    ExpectClosed(db);
}

TEST(DatabaseOpen, NullArgumentsDoNothing)
{
    Database db = {};
    db.file = DATABASE_NO_FILE;
    OpenDatabase(NULL, &db);
    ExpectClosed(db);
    OpenDatabase("header_only.bin", NULL);
}

TEST(DatabaseOpen, BytesAfterTheLastRecordAreAllowed)
{
    std::vector<unsigned char> image = BuildImage(TWO_RECORDS);
    image.insert(image.end(), {1, 2, 3});
    image[12] = (unsigned char)image.size();
    DatabaseCheck check = CheckDatabaseImage(image.data(), image.size());
    EXPECT_EQ(check.status, DATABASE_OK);
    EXPECT_EQ(check.recordIndex, 2u);
}

// The open rule allows bytes no walk reads (a count too small, bytes after
// the records); where they start is known, so that the tools can say so.
TEST(DatabaseOpen, BytesNoWalkReadsOpenAndTheirStartIsKnown)
{
    struct HiddenCase {
        const char* name;
        uint32_t count;      // the header's count
        size_t extra;        // bytes added after the records
        uint64_t recordsEnd; // where the counted records end
    } cases[] = {
        {"whole", 2, 0, 57},
        {"a count one too small", 1, 0, 33},
        {"a count of zero", 0, 0, 16},
        {"bytes after the last record", 2, 5, 57},
    };
    for (const HiddenCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<unsigned char> image = BuildImage(TWO_RECORDS);
        image.insert(image.end(), c.extra, 0x41);
        image[8] = (unsigned char)c.count;
        image[12] = (unsigned char)image.size();
        ASSERT_TRUE(WriteBytes("hidden.bin", image));
        Database db;
        OpenDatabase("hidden.bin", &db);
        ASSERT_NE(db.records, nullptr) << "the window's open rule allows it";
        EXPECT_EQ(DatabaseRecordsEnd(&db), c.recordsEnd);
        EXPECT_EQ(DatabaseFileSize(&db), image.size());
        CloseDatabase(&db);
        EXPECT_EQ(DatabaseRecordsEnd(&db), 0u);
    }
    remove("hidden.bin");
}

TEST(DatabaseOpen, RejectionNamesTheRecordAndItsOffset)
{
    std::vector<unsigned char> image = BuildImage(TWO_RECORDS);
    image[16 + 17 + 10] = 0; // line length byte of the second record
    DatabaseCheck check = CheckDatabaseImage(image.data(), image.size());
    EXPECT_EQ(check.status, DATABASE_EMPTY_LENGTH);
    EXPECT_EQ(check.recordIndex, 1u);
    EXPECT_EQ(check.offset, 33u);
}

TEST(DatabaseClose, TwiceOrAfterAFailedOpenReleasesNothingTwice)
{
    ASSERT_TRUE(WriteBytes("two_records.bin", BuildImage(TWO_RECORDS)));
    Database db = {};
    OpenDatabase("two_records.bin", &db);
    ASSERT_NE(db.records, nullptr);
    CloseDatabase(&db);
    ExpectClosed(db);
    CloseDatabase(&db);
    ExpectClosed(db);

    OpenDatabase("corpus/magic_lower_case.bin", &db);
    CloseDatabase(&db);
    ExpectClosed(db);
    CloseDatabase(NULL);
}

TEST(DatabaseWalk, VisitsRecordsInFileOrderAtTheirSizes)
{
    std::vector<unsigned char> image = BuildImage(TWO_RECORDS);
    Database db = {};
    ASSERT_EQ(AttachDatabaseImage(&db, image.data(), image.size()).status, DATABASE_OK);
    std::vector<const EnergyRecord*> visited;
    WalkRecords(&db, CollectAddress, &visited);
    ASSERT_EQ(visited.size(), 2u);
    // A record with line "1s" and formula "C" is 12 + 3 + 2 = 17 bytes long.
    EXPECT_EQ((const unsigned char*)visited[0], image.data() + 16);
    EXPECT_EQ((const unsigned char*)visited[1], image.data() + 16 + 17);
    EXPECT_EQ(RecordEnergy(visited[1]), 71080u);
}

TEST(DatabaseWalk, VisitorReturningZeroStopsAfterOneCall)
{
    std::vector<unsigned char> image = BuildImage(TWO_RECORDS);
    Database db = {};
    AttachDatabaseImage(&db, image.data(), image.size());
    int visits = 0;
    WalkRecords(&db, StopAtFirst, &visits);
    EXPECT_EQ(visits, 1);
}

TEST(DatabaseWalk, ClosedOrMissingArgumentsVisitNothing)
{
    Database closed = {};
    int visits = 0;
    WalkRecords(&closed, CountRecord, &visits);
    WalkRecords(NULL, CountRecord, &visits);
    std::vector<unsigned char> image = BuildImage(TWO_RECORDS);
    Database db = {};
    AttachDatabaseImage(&db, image.data(), image.size());
    WalkRecords(&db, NULL, &visits);
    EXPECT_EQ(visits, 0);
}
