// vantelix-dump: a data file back to CSV, or a check of why it is rejected.
#include <stdlib.h>
#include <string.h>

#include <new>
#include <string>

#include "arguments.h"
#include "commands.h"
#include "dump.h"
#include "csv_records.h"
#include "database.h"

static const char DUMP_USAGE[] =
    "usage: vantelix-dump [--check] [--bom] [--semicolon] FILE.bin\n"
    "Prints a Vantelix data file as UTF-8 CSV (" CSV_HEADER "),\n"
    "the same CSV that vantelix-pack reads: it packs back to the same file.\n"
    "A record no CSV row can give (a symbol or detail-code prefix that is not\n"
    "a letter, a text with a line break or bytes that are not UTF-8) is left\n"
    "out and named, as are bytes after the last record; the status is then 1.\n"
    "With --check it only validates the file and says why it is rejected,\n"
    "naming the record and its byte offset, or where unread bytes start.\n"
    "--bom starts the CSV with a byte-order mark, so that Excel reads it as UTF-8;\n"
    "--semicolon separates fields with semicolons and writes decimal commas, as\n"
    "Excel expects where the list separator is a semicolon.\n"
    "--help prints this text, --version the program's version.\n"
    "Exit status: 0 valid, 1 rejected file, records left out or unread bytes,\n"
    "2 bad usage.\n";

struct DumpOutput {
    FILE* out;
    FILE* err;
    char separator;
    const Database* db;
    std::string name; // the file, as messages show it
    uint32_t index;   // of the record being visited
    uint32_t leftOut; // records with no CSV form
};

static int PrintRecordCsv(const EnergyRecord* record, void* context)
{
    DumpOutput* output = (DumpOutput*)context;
    uint32_t index = output->index++;
    std::string problem = FindRecordCsvProblem(record);
    if (problem.empty()) {
        WriteRecordCsv(output->out, record, output->separator);
    } else if (output->leftOut++ < CSV_MAX_ERRORS) {
        fprintf(output->err, "vantelix-dump: %s: record %lu at byte offset %llu left out: %s\n",
                output->name.c_str(), (unsigned long)index,
                (unsigned long long)((const unsigned char*)record - output->db->view),
                problem.c_str());
    }
    // After a failed write the rest of the records would be lost too.
    return !ferror(output->out);
}

static void ReportRejection(FILE* err, const char* path, DatabaseCheck check,
                            const char* systemReason)
{
    fprintf(err, "vantelix-dump: %s: rejected: %s", EscapeForMessage(path).c_str(),
            DescribeDatabaseStatus(check.status));
    if (systemReason != NULL)
        fprintf(err, ": %s", systemReason);
    if (IsDatabaseStatusAtRecord(check.status))
        fprintf(err, " (record %lu at byte offset %llu)", (unsigned long)check.recordIndex,
                (unsigned long long)check.offset);
    fputc('\n', err);
}

struct DumpArguments {
    bool checkOnly;
    bool byteOrderMark;
    char separator;
    const char* path;
};

// Reads argv into arguments. Returns "" when they are a dump command,
// otherwise what is wrong with them.
static std::string ParseDumpArguments(int argc, char** argv, DumpArguments* arguments)
{
    arguments->checkOnly = false;
    arguments->byteOrderMark = false;
    arguments->separator = ',';
    arguments->path = NULL;
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--check") == 0)
            arguments->checkOnly = true;
        else if (strcmp(argv[i], "--bom") == 0)
            arguments->byteOrderMark = true;
        else if (strcmp(argv[i], "--semicolon") == 0)
            arguments->separator = ';';
        else if (strcmp(argv[i], "-") == 0)
            return "the data file is mapped, not read from standard input: name it";
        else if (argv[i][0] == '-')
            return "unknown option " + EscapeForMessage(argv[i]);
        else if (arguments->path != NULL)
            return "one FILE.bin only; " + EscapeForMessage(argv[i]) + " is one too many";
        else
            arguments->path = argv[i];
    }
    return arguments->path == NULL ? "FILE.bin is missing" : "";
}

static int DumpRecords(const DumpArguments& arguments, const Database* db, FILE* out, FILE* err)
{
    std::string name = EscapeForMessage(arguments.path);
    DumpOutput output = {out, err, arguments.separator, db, name, 0, 0};
    if (arguments.checkOnly) {
        if (!ReportUnreadBytes("vantelix-dump", err, name, db))
            return EXIT_TOOL_BAD_DATA;
        fprintf(out, "%s: valid, %lu records\n", name.c_str(),
                (unsigned long)DatabaseRecordCount(db));
        return EXIT_TOOL_OK;
    }
    if (arguments.byteOrderMark)
        fputs("\xEF\xBB\xBF", out);
    fputs(arguments.separator == ';' ? CSV_SEMICOLON_HEADER "\n" : CSV_HEADER "\n", out);
    WalkRecords(db, PrintRecordCsv, &output);
    if (output.leftOut > CSV_MAX_ERRORS)
        fprintf(err, "vantelix-dump: %s: %lu more records left out\n", name.c_str(),
                (unsigned long)(output.leftOut - CSV_MAX_ERRORS));
    bool whole = ReportUnreadBytes("vantelix-dump", err, name, db) && output.leftOut == 0;
    return whole ? EXIT_TOOL_OK : EXIT_TOOL_BAD_DATA;
}

static int DumpFile(int argc, char** argv, FILE* out, FILE* err)
{
    if (AnswerHelpOrVersion(argc, argv, "vantelix-dump", DUMP_USAGE, out))
        return EXIT_TOOL_OK;
    if (argc == 1) {
        fputs(DUMP_USAGE, err);
        return EXIT_TOOL_USAGE;
    }
    DumpArguments arguments;
    std::string problem = ParseDumpArguments(argc, argv, &arguments);
    if (!problem.empty()) {
        fprintf(err, "vantelix-dump: %s (see --help)\n", problem.c_str());
        return EXIT_TOOL_USAGE;
    }
    const char* path = arguments.path;
    // Appending the CSV to the data file itself would damage it.
    if (!CheckStandardOutput("vantelix-dump", out, {{IdentifyPath(path), "the data file"}}, err))
        return EXIT_TOOL_USAGE;
    Database db;
    const char* systemReason = NULL;
    DatabaseCheck check = OpenDatabaseOrExplain(path, &db, &systemReason);
    if (db.records == NULL) {
        ReportRejection(err, path, check, systemReason);
        return EXIT_TOOL_BAD_DATA;
    }
    int status = DumpRecords(arguments, &db, out, err);
    CloseDatabase(&db);
    return status;
}

int RunDump(int argc, char** argv, FILE* out, FILE* err)
{
    int status;
    // The tool's edge: running out of memory anywhere is one line, status 1.
    try {
        status = DumpFile(argc, argv, out, err);
    } catch (const std::bad_alloc&) {
        status = ReportOutOfMemory("vantelix-dump", err);
    }
    return FinishOutput("vantelix-dump", out, err, status);
}
