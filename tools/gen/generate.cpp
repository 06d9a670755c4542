// vantelix-gen: deterministic synthetic tables.
#include "generate.h"

#include <stdlib.h>
#include <string.h>

#include <new>
#include <string>

#include "arguments.h"
#include "commands.h"
#include "csv_records.h"

namespace
{

// splitmix64: small, fast and identical everywhere, unlike std::rand.
uint64_t NextRandom(uint64_t* state)
{
    uint64_t z = (*state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

uint32_t RandomBelow(uint64_t* state, uint32_t limit)
{
    return (uint32_t)(NextRandom(state) % limit);
}

struct ElementLines {
    const char* symbol;
    unsigned weight;      // relative frequency in a compound table
    const char* lines[3]; // most common lines of the element
    unsigned centres[3];  // their typical energies, hundredths of eV
};

// Weights follow how often elements appear in published XPS tables.
const ElementLines ELEMENTS[] = {
    {"C", 220, {"1s", NULL, NULL}, {28480}},
    {"O", 180, {"1s", NULL, NULL}, {53100}},
    {"N", 80, {"1s", NULL, NULL}, {40000}},
    {"Si", 45, {"2p", "2s", NULL}, {9950, 15050}},
    {"S", 40, {"2p", "2p3/2", NULL}, {16400, 16200}},
    {"Fe", 40, {"2p3/2", "2p1/2", "3p"}, {71080, 72400, 5570}},
    {"Cu", 35, {"2p3/2", "2p1/2", NULL}, {93270, 95250}},
    {"Ti", 30, {"2p3/2", "2p1/2", NULL}, {45880, 46450}},
    {"F", 30, {"1s", NULL, NULL}, {68870}},
    {"Cl", 28, {"2p3/2", "2p", NULL}, {19880, 20000}},
    {"P", 25, {"2p", "2p3/2", NULL}, {13330, 13280}},
    {"Zn", 25, {"2p3/2", "3d", NULL}, {102180, 1000}},
    {"Al", 25, {"2p", "2s", NULL}, {7430, 11880}},
    {"Ni", 22, {"2p3/2", "2p1/2", NULL}, {85270, 87010}},
    {"Co", 20, {"2p3/2", "2p1/2", NULL}, {77830, 79330}},
    {"Mo", 20, {"3d5/2", "3d3/2", NULL}, {22800, 23110}},
    {"Au", 18, {"4f7/2", "4f5/2", NULL}, {8400, 8770}},
    {"Pt", 16, {"4f7/2", "4f5/2", NULL}, {7120, 7450}},
    {"Ag", 16, {"3d5/2", "3d3/2", NULL}, {36820, 37420}},
    {"Mn", 15, {"2p3/2", "2p1/2", NULL}, {63870, 65050}},
    {"Cr", 15, {"2p3/2", "2p1/2", NULL}, {57420, 58360}},
    {"Sn", 14, {"3d5/2", "3d3/2", NULL}, {48500, 49340}},
    {"Pd", 14, {"3d5/2", "3d3/2", NULL}, {33510, 34040}},
    {"W", 12, {"4f7/2", "4f5/2", NULL}, {3140, 3360}},
    {"Ga", 12, {"2p3/2", "3d", NULL}, {111670, 1870}},
    {"In", 12, {"3d5/2", "3d3/2", NULL}, {44380, 45140}},
    {"Na", 12, {"1s", "2s", NULL}, {107170, 6360}},
    {"Mg", 12, {"2p", "1s", NULL}, {4980, 130300}},
    {"Ca", 12, {"2p3/2", "2p1/2", NULL}, {34630, 35000}},
    {"K", 10, {"2p3/2", "2p1/2", NULL}, {29420, 29700}},
    {"B", 10, {"1s", NULL, NULL}, {18780}},
    {"Ba", 8, {"3d5/2", "3d3/2", NULL}, {78090, 79620}},
    {"Ce", 8, {"3d5/2", "3d3/2", NULL}, {88360, 90200}},
    {"La", 8, {"3d5/2", "3d3/2", NULL}, {83580, 85270}},
    {"Zr", 8, {"3d5/2", "3d3/2", NULL}, {17890, 18130}},
    {"Pb", 8, {"4f7/2", "4f5/2", NULL}, {13690, 14180}},
    {"Bi", 6, {"4f7/2", "4f5/2", NULL}, {15690, 16220}},
    {"Se", 6, {"3d5/2", "3d", NULL}, {5530, 5560}},
    {"Te", 6, {"3d5/2", "3d3/2", NULL}, {57300, 58340}},
    {"Br", 5, {"3d", "3d5/2", NULL}, {6900, 6870}},
    {"I", 5, {"3d5/2", "3d3/2", NULL}, {61930, 63080}},
    {"V", 5, {"2p3/2", "2p1/2", NULL}, {51210, 52000}},
    {"Ru", 4, {"3d5/2", "3p3/2", NULL}, {28000, 46150}},
    {"Li", 4, {"1s", NULL, NULL}, {5470}},
    {"U", 3, {"4f7/2", "4f5/2", NULL}, {37730, 38810}},
    {"Ir", 3, {"4f7/2", "4f5/2", NULL}, {6080, 6380}},
    {"Y", 3, {"3d5/2", "3d3/2", NULL}, {15590, 15800}},
    {"Gd", 2, {"4d", "3d5/2", NULL}, {14200, 118680}},
};
const unsigned ELEMENT_COUNT = sizeof ELEMENTS / sizeof ELEMENTS[0];

const ElementLines& PickElement(uint64_t* state)
{
    unsigned totalWeight = 0;
    for (const ElementLines& element : ELEMENTS)
        totalWeight += element.weight;
    unsigned pick = RandomBelow(state, totalWeight);
    for (const ElementLines& element : ELEMENTS) {
        if (pick < element.weight)
            return element;
        pick -= element.weight;
    }
    return ELEMENTS[0];
}

unsigned LineCount(const ElementLines& element)
{
    unsigned count = 0;
    while (count < 3 && element.lines[count] != NULL)
        count++;
    return count;
}

// Lengths skewed short: most formulas are a few bytes, some run to ~120.
size_t PickFormulaLength(uint64_t* state)
{
    uint32_t roll = RandomBelow(state, 100);
    if (roll < 60)
        return 2 + RandomBelow(state, 8);
    if (roll < 90)
        return 10 + RandomBelow(state, 20);
    return 30 + RandomBelow(state, 91);
}

std::string MakeFormula(uint64_t* state, const ElementLines& element)
{
    static const char* const DECORATIONS[] = {"(",        ")", "[", "]", "*",
                                              "\xC2\xB7", "-", " ", ",", "\""};
    std::string formula = element.symbol;
    size_t target = PickFormulaLength(state);
    bool afterCount = false; // no two counts in a row, as in real formulas
    while (formula.size() < target) {
        uint32_t roll = RandomBelow(state, 10);
        if (roll >= 5 && roll < 8 && afterCount)
            roll = 0;
        afterCount = roll >= 5 && roll < 8;
        if (roll < 5)
            formula += ELEMENTS[RandomBelow(state, ELEMENT_COUNT)].symbol;
        else if (roll < 8)
            formula += std::to_string(1 + RandomBelow(state, 12));
        else
            formula += DECORATIONS[RandomBelow(state, roll == 8 ? 6 : 10)];
    }
    if (formula.size() > RECORD_MAX_TEXT_LENGTH)
        formula.resize(RECORD_MAX_TEXT_LENGTH);
    return formula;
}

uint32_t PickEnergy(uint64_t* state, unsigned centre)
{
    if (RandomBelow(state, 10) == 0)
        return RandomBelow(state, 150001); // anywhere in 0-1500 eV
    // A chemical shift of up to +-6 eV, peaked at zero (sum of three uniforms).
    int shift = 0;
    for (int i = 0; i < 3; i++)
        shift += (int)RandomBelow(state, 401) - 200;
    int energy = (int)centre + shift;
    return energy < 0 ? 0 : (uint32_t)energy;
}

std::string MakeDetailCode(uint64_t* state)
{
    uint32_t roll = RandomBelow(state, 10);
    std::string number = std::to_string(1 + RandomBelow(state, 40000));
    if (roll < 7)
        return number;
    std::string prefix(1, (char)('A' + RandomBelow(state, 26)));
    return roll < 9 ? prefix + number : prefix + "-" + number;
}

} // namespace

void GenerateTableCsv(FILE* out, uint64_t seed, uint32_t count)
{
    uint64_t state = seed;
    fputs(CSV_HEADER "\n", out);
    // A failed write (a full disk, a reader gone while SIGPIPE is ignored, or
    // Windows, which has no SIGPIPE) ends the table: the rest would be lost too.
    for (uint32_t i = 0; i < count && !ferror(out); i++) {
        const ElementLines& element = PickElement(&state);
        unsigned line = RandomBelow(&state, LineCount(element));
        char energy[16];
        FormatEnergy(PickEnergy(&state, element.centres[line]), energy);
        fprintf(out, "%s,%s,", element.symbol, element.lines[line]);
        WriteCsvField(out, MakeFormula(&state, element).c_str());
        fprintf(out, ",%s,%s\n", energy, MakeDetailCode(&state).c_str());
    }
}

static const char GENERATE_USAGE[] =
    "usage: vantelix-gen [--seed N] COUNT\n"
    "Writes a synthetic CSV table of COUNT records to standard output, the same\n"
    "for the same seed (default 1). Pack it with vantelix-pack.\n"
    "--help prints this text, --version the program's version; an option's value\n"
    "may also follow it after '=' (--seed=7).\n";

// Says why the arguments are not a gen command, in one line.
static int RefuseArguments(FILE* err, const std::string& problem)
{
    fprintf(err, "vantelix-gen: %s (see --help)\n", problem.c_str());
    return EXIT_TOOL_USAGE;
}

static int GenerateTable(int argc, char** argv, FILE* out, FILE* err)
{
    uint64_t seed = 1;
    const char* countText = NULL;
    if (AnswerHelpOrVersion(argc, argv, "vantelix-gen", GENERATE_USAGE, out))
        return EXIT_TOOL_OK;
    for (int i = 1; i < argc; i++) {
        std::string option = argv[i];
        std::string value;
        bool inlineValue = SplitInlineValue(&option, &value);
        if (option == "--seed") {
            if (!inlineValue && i + 1 == argc)
                return RefuseArguments(err, "--seed needs a number");
            if (!inlineValue)
                value = argv[++i];
            if (!ParseWholeNumber(value.c_str(), UINT64_MAX, &seed))
                return RefuseArguments(err, "--seed must be a whole number from 0 to "
                                            "18446744073709551615, not " +
                                                EscapeForMessage(value));
        } else if (strncmp(argv[i], "--", 2) == 0) {
            return RefuseArguments(err, "unknown option " + EscapeForMessage(argv[i]));
        } else if (countText == NULL) {
            countText = argv[i];
        } else {
            return RefuseArguments(err, "one COUNT only; " + EscapeForMessage(argv[i]) +
                                            " is one too many");
        }
    }
    uint64_t count = 0;
    if (countText == NULL) {
        fputs(GENERATE_USAGE, err);
        return EXIT_TOOL_USAGE;
    }
    if (!ParseWholeNumber(countText, UINT32_MAX, &count))
        return RefuseArguments(err, "COUNT must be a whole number from 0 to 4294967295, not " +
                                        EscapeForMessage(countText));
    GenerateTableCsv(out, seed, (uint32_t)count);
    return EXIT_TOOL_OK;
}

int RunGenerate(int argc, char** argv, FILE* out, FILE* err)
{
    int status;
    // The tool's edge: running out of memory anywhere is one line, status 1.
    try {
        status = GenerateTable(argc, argv, out, err);
    } catch (const std::bad_alloc&) {
        status = ReportOutOfMemory("vantelix-gen", err);
    }
    return FinishOutput("vantelix-gen", out, err, status);
}
