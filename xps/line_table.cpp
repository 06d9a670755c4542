// The carried line table's reader: symbols, lines, cross-sections by log-log
// interpolation between a line's knots, Auger intensities from the lines that
// feed them, element properties, and the line names of data files.
#include "line_table.h"

#include <math.h>
#include <string.h>

#include <algorithm>

#include "line_table.inc"

namespace
{

const size_t LINE_TABLE_ELEMENTS = LINE_TABLE_HIGHEST_Z - LINE_TABLE_LOWEST_Z + 1;

bool IsTableElement(unsigned z)
{
    return z >= LINE_TABLE_LOWEST_Z && z <= LINE_TABLE_HIGHEST_Z;
}

// An element's slice of a table whose starts array has one entry per element
// and one past the last.
template <typename Line>
const Line* ElementSlice(const Line* lines, const unsigned short* starts, unsigned z, size_t* count)
{
    size_t unused;
    size_t* found = count != NULL ? count : &unused;
    *found = 0;
    if (!IsTableElement(z))
        return NULL;
    size_t element = z - LINE_TABLE_LOWEST_Z;
    *found = starts[element + 1] - starts[element];
    return *found > 0 ? lines + starts[element] : NULL;
}

// Whether line is one of the element's lines: compared one by one, since
// ordering pointers into different arrays is not defined.
bool IsElementLine(unsigned z, const PhotoLine* line)
{
    size_t count;
    const PhotoLine* lines = ElementPhotoLines(z, &count);
    for (size_t i = 0; i < count; i++)
        if (lines + i == line)
            return true;
    return false;
}

// The grid position of a photon energy: 0 at 100 eV, a step per knot spacing.
double GridStep(double photonEnergy)
{
    return LINE_TABLE_GRID_STEPS_PER_DECADE * log10(photonEnergy / LINE_TABLE_LOWEST_PHOTON);
}

double InterpolateKnots(const PhotoLine* line, double step)
{
    const unsigned short* steps = LINE_TABLE_KNOT_STEPS + line->firstKnot;
    const float* barns = LINE_TABLE_KNOT_BARNS + line->firstKnot;
    size_t count = line->knotCount;
    size_t after = std::upper_bound(steps, steps + count, step) - steps;
    // Between the edge and the first grid point above it: the first knot's value.
    if (after == 0)
        return barns[0];
    if (after == count)
        return barns[count - 1];
    double t = (step - steps[after - 1]) / (steps[after] - steps[after - 1]);
    double low = log(barns[after - 1]);
    return exp(low + (log(barns[after]) - low) * t);
}

bool IsElementAugerLine(unsigned z, const AugerLine* line)
{
    size_t count;
    const AugerLine* lines = ElementAugerLines(z, &count);
    for (size_t i = 0; i < count; i++)
        if (lines + i == line)
            return true;
    return false;
}

// A digit of a line name, ASCII or a UTF-8 subscript (U+2080 to U+2089);
// -1 when the text holds none there. Reads no byte past a NUL.
int ReadNameDigit(const char** text)
{
    const unsigned char* at = (const unsigned char*)*text;
    if (at[0] >= '0' && at[0] <= '9') {
        *text += 1;
        return at[0] - '0';
    }
    if (at[0] == 0xE2 && at[1] == 0x82 && at[2] >= 0x80 && at[2] <= 0x89) {
        *text += 3;
        return at[2] - 0x80;
    }
    return -1;
}

int ReadOrbital(const char** text)
{
    static const char ORBITALS[] = "spdf";
    for (int l = 0; l < 4; l++)
        if (**text == ORBITALS[l] || **text == ORBITALS[l] - 'a' + 'A') {
            *text += 1;
            return l;
        }
    return -1;
}

void SkipSpaces(const char** text)
{
    while (**text == ' ' || **text == '\t')
        *text += 1;
}

struct LineName {
    int n, l;
    int twoJ; // 0 when the text gives no j
};

// "2p3/2", "2p₃/₂", "2p 3/2", "2p", "1s": false for anything else.
bool ParseLineName(const char* text, LineName* name)
{
    SkipSpaces(&text);
    if (*text < '1' || *text > '7')
        return false;
    name->n = *text++ - '0';
    name->l = ReadOrbital(&text);
    if (name->l < 0)
        return false;
    SkipSpaces(&text);
    name->twoJ = 0;
    if (*text != '\0') {
        name->twoJ = ReadNameDigit(&text);
        if (name->twoJ < 0 || *text != '/')
            return false;
        text++;
        if (ReadNameDigit(&text) != 2)
            return false;
        SkipSpaces(&text);
    }
    // j = l ± 1/2, and only 1/2 for s.
    bool possibleJ = name->twoJ == 0 || name->twoJ == 2 * name->l + 1 ||
                     (name->l > 0 && name->twoJ == 2 * name->l - 1);
    return *text == '\0' && possibleJ;
}

// Of two components, the one of more electrons; on a tie the higher j.
bool IsStronger(const PhotoLine* line, const PhotoLine* than)
{
    if (line->electrons != than->electrons)
        return line->electrons > than->electrons;
    return line->twoJ > than->twoJ;
}

} // namespace

unsigned AtomicNumber(const char* symbol)
{
    if (symbol == NULL)
        return 0;
    for (size_t i = 0; i < LINE_TABLE_ELEMENTS; i++)
        if (strcmp(symbol, LINE_TABLE_SYMBOLS[i]) == 0)
            return (unsigned)(i + LINE_TABLE_LOWEST_Z);
    return 0;
}

const char* LineTableSymbol(unsigned z)
{
    return IsTableElement(z) ? LINE_TABLE_SYMBOLS[z - LINE_TABLE_LOWEST_Z] : NULL;
}

const PhotoLine* ElementPhotoLines(unsigned z, size_t* count)
{
    return ElementSlice(LINE_TABLE_PHOTO_LINES, LINE_TABLE_PHOTO_STARTS, z, count);
}

const AugerLine* ElementAugerLines(unsigned z, size_t* count)
{
    return ElementSlice(LINE_TABLE_AUGER_LINES, LINE_TABLE_AUGER_STARTS, z, count);
}

double LineCrossSection(unsigned z, const PhotoLine* line, double photonEnergy)
{
    // Written so that NaN fails the range test.
    if (!(photonEnergy >= LINE_TABLE_LOWEST_PHOTON && photonEnergy <= LINE_TABLE_HIGHEST_PHOTON))
        return 0;
    if (!IsElementLine(z, line) || photonEnergy < line->bindingEnergy)
        return 0;
    return InterpolateKnots(line, GridStep(photonEnergy));
}

double AugerIntensity(unsigned z, const AugerLine* line, double photonEnergy)
{
    if (!IsElementAugerLine(z, line))
        return 0;
    size_t count;
    const PhotoLine* lines = ElementPhotoLines(z, &count);
    double intensity = 0;
    for (unsigned i = 0; i < line->feedCount && i < LINE_TABLE_AUGER_FEEDS; i++)
        if (line->feedLines[i] < count)
            intensity += line->feedFactors[i] *
                         LineCrossSection(z, lines + line->feedLines[i], photonEnergy);
    return intensity;
}

const ElementProperties* FindElementProperties(unsigned z)
{
    return IsTableElement(z) ? &LINE_TABLE_PROPERTIES[z - LINE_TABLE_LOWEST_Z] : NULL;
}

const PhotoLine* FindPhotoLine(unsigned z, const char* lineText)
{
    LineName name;
    if (lineText == NULL || !ParseLineName(lineText, &name))
        return NULL;
    size_t count;
    const PhotoLine* lines = ElementPhotoLines(z, &count);
    const PhotoLine* found = NULL;
    for (size_t i = 0; i < count; i++) {
        const PhotoLine* line = lines + i;
        if (line->n != name.n || line->l != name.l)
            continue;
        if (line->twoJ == name.twoJ)
            return line;
        if (name.twoJ == 0 && (found == NULL || IsStronger(line, found)))
            found = line;
    }
    return found;
}
