// vantelix-find --spectrum on a survey of 1,351 points (0-1350 eV at 1 eV,
// the brass survey of the tests), timed in its three steps and whole, in
// process: reading the file, finding the peaks, identifying the elements.
// The median of many runs of each, in milliseconds.
//
// Usage: scan_benchmark DATA_FILE [RUNS]     times the steps
//        scan_benchmark --write FILE         writes the survey as text
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "commands.h"
#include "database.h"
#include "find.h"
#include "peaks.h"
#include "survey.h"
#include "synthetic_spectrum.h"

namespace
{

const char BENCHMARK_SURVEY[] = "benchmark-survey.txt";

bool WriteSurvey(const char* path)
{
    SyntheticSpectrum spectrum = SyntheticSurvey(BrassLines());
    std::swap(spectrum.first, spectrum.last);
    std::string text = SpectrumText(MakeSyntheticBlock(spectrum), false, 0);
    FILE* file = fopen(path, "wb");
    bool written = file != NULL && fwrite(text.data(), 1, text.size(), file) == text.size();
    return (file != NULL && fclose(file) == 0) && written;
}

// The median time of runs of step, in milliseconds.
double MedianMilliseconds(int runs, const std::function<void()>& step)
{
    std::vector<double> times;
    for (int i = 0; i < runs; i++) {
        auto start = std::chrono::steady_clock::now();
        step();
        std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        times.push_back(took.count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

std::vector<SpectrumBlock> ReadSurvey()
{
    char* data = NULL;
    size_t size = 0;
    const char* reason = NULL;
    std::vector<SpectrumBlock> blocks;
    if (!ReadWholeFile(BENCHMARK_SURVEY, TOOL_MAX_SPECTRUM_BYTES, &data, &size, &reason))
        return blocks;
    SpectrumReadOptions options = {false, 0, 0};
    SpectrumProblem problem = {0, ""};
    ReadSpectrum(data, size, options, &blocks, &problem);
    free(data);
    return blocks;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && strcmp(argv[1], "--write") == 0)
        return WriteSurvey(argv[2]) ? 0 : 1;
    if (argc < 2 || argc > 3) {
        fprintf(stderr, "usage: scan_benchmark DATA_FILE [RUNS] | --write FILE\n");
        return 2;
    }
    const char* dataPath = argv[1];
    int runs = argc == 3 ? atoi(argv[2]) : 200;
    if (runs < 1 || !WriteSurvey(BENCHMARK_SURVEY)) {
        fprintf(stderr, "scan_benchmark: bad run count, or cannot write %s\n", BENCHMARK_SURVEY);
        return 1;
    }
    std::vector<SpectrumBlock> blocks = ReadSurvey();
    if (blocks.empty())
        return 1;
    std::vector<SpectrumPeak> peaks = FindSpectrumPeaks(blocks[0], NULL);
    std::vector<double> energies, heights;
    for (const SpectrumPeak& peak : peaks) {
        energies.push_back(peak.binding);
        heights.push_back(peak.height);
    }
    SurveySettings settings = {0.5, 0, false, false, 0, "", {}, ""};

    double reading = MedianMilliseconds(runs, [] { ReadSurvey(); });
    double finding = MedianMilliseconds(runs, [&] {
        PeakSearchCurves curves;
        FindSpectrumPeaks(blocks[0], &curves);
    });
    double identifying = MedianMilliseconds(runs, [&] {
        SurveyAnalysis analysis;
        AnalyseBlock(settings, blocks[0], &analysis);
    });
    FILE* sink = tmpfile();
    const char* csvArgs[] = {"vantelix-find", "--spectrum", BENCHMARK_SURVEY, "--data", dataPath,
                             "--format",      "csv"};
    double whole = MedianMilliseconds(runs, [&] {
        rewind(sink);
        RunFind(7, (char**)csvArgs, stdin, sink, stderr);
    });
    fclose(sink);
    remove(BENCHMARK_SURVEY);
    printf("A survey of %zu points, %zu peaks found, against %s (median of %d runs):\n",
           blocks[0].binding.size(), peaks.size(), dataPath, runs);
    printf("  %-44s %8.3f ms\n", "reading the file (text, read whole)", reading);
    printf("  %-44s %8.3f ms\n", "finding the peaks", finding);
    printf("  %-44s %8.3f ms\n", "peaks and elements of the block (one pass)", identifying);
    printf("  %-44s %8.3f ms\n", "vantelix-find --spectrum in process, csv", whole);
    return 0;
}
