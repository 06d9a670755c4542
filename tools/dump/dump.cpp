// vantelix-dump: a data file back to CSV, or a check of why it is rejected.
#include <stdlib.h>
#include <string.h>

#include "commands.h"
#include "dump.h"
#include "csv_records.h"
#include "database.h"

static const char DUMP_USAGE[] =
    "usage: vantelix-dump [--check] [--bom] [--semicolon] FILE.bin\n"
    "Prints a Vantelix data file as UTF-8 CSV (" CSV_HEADER "),\n"
    "the same CSV that vantelix-pack reads. With --check it only validates the\n"
    "file and says why it is rejected, naming the record and its byte offset.\n"
    "--bom starts the CSV with a byte-order mark, so that Excel reads it as UTF-8;\n"
    "--semicolon separates fields with semicolons and writes decimal commas, as\n"
    "Excel expects where the list separator is a semicolon.\n"
    "Exit status: 0 valid, 1 rejected file, 2 bad usage.\n";

struct DumpOutput {
    FILE* out;
    char separator;
};

static int PrintRecordCsv(const EnergyRecord* record, void* context)
{
    DumpOutput* output = (DumpOutput*)context;
    WriteRecordCsv(output->out, record, output->separator);
    // After a failed write the rest of the records would be lost too.
    return !ferror(output->out);
}

static void ReportRejection(FILE* err, const char* path, DatabaseCheck check)
{
    fprintf(err, "vantelix-dump: %s: rejected: %s", EscapeForMessage(path).c_str(),
            DescribeDatabaseStatus(check.status));
    if (IsDatabaseStatusAtRecord(check.status))
        fprintf(err, " (record %lu at byte offset %llu)", (unsigned long)check.recordIndex,
                (unsigned long long)check.offset);
    fputc('\n', err);
}

static int DumpFile(int argc, char** argv, FILE* out, FILE* err)
{
    bool checkOnly = false;
    bool byteOrderMark = false;
    DumpOutput output = {out, ','};
    const char* path = NULL;
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--help") == 0) {
            fputs(DUMP_USAGE, out);
            return EXIT_TOOL_OK;
        }
        if (strcmp(argv[i], "--check") == 0 && !checkOnly) {
            checkOnly = true;
        } else if (strcmp(argv[i], "--bom") == 0) {
            byteOrderMark = true;
        } else if (strcmp(argv[i], "--semicolon") == 0) {
            output.separator = ';';
        } else if (argv[i][0] != '-' && path == NULL) {
            path = argv[i];
        } else {
            fputs(DUMP_USAGE, err);
            return EXIT_TOOL_USAGE;
        }
    }
    if (path == NULL) {
        fputs(DUMP_USAGE, err);
        return EXIT_TOOL_USAGE;
    }

    // Appending the CSV to the data file itself would damage it.
    if (!CheckStandardOutput("vantelix-dump", out, {{IdentifyPath(path), "the data file"}}, err))
        return EXIT_TOOL_USAGE;
    Database db;
    DatabaseCheck check = OpenDatabaseOrExplain(path, &db);
    if (db.records == NULL) {
        ReportRejection(err, path, check);
        return EXIT_TOOL_BAD_DATA;
    }
    if (checkOnly) {
        fprintf(out, "%s: valid, %lu records\n", EscapeForMessage(path).c_str(),
                (unsigned long)DatabaseRecordCount(&db));
    } else {
        if (byteOrderMark)
            fputs("\xEF\xBB\xBF", out);
        fputs(output.separator == ';' ? CSV_SEMICOLON_HEADER "\n" : CSV_HEADER "\n", out);
        WalkRecords(&db, PrintRecordCsv, &output);
    }
    CloseDatabase(&db);
    return EXIT_TOOL_OK;
}

int RunDump(int argc, char** argv, FILE* out, FILE* err)
{
    return FinishOutput("vantelix-dump", out, err, DumpFile(argc, argv, out, err));
}
