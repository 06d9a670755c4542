// vantelix-find --spectrum FILE --quantify, timed whole: in process (the
// median of many runs) and as a process of its own (the median of 21 wall
// times, beside 21 runs of --version, the cost of starting one), on a
// survey of 1,351 points and on real files with a survey and narrow scans.
// It prints figures; the goal (under 20 ms as a process) is for the reader.
//
// Usage: quantify_benchmark BIN_FOLDER SCANS_FOLDER [RUNS]
//   BIN_FOLDER holds vantelix-find and Vantelix.bin; SCANS_FOLDER is
//   tests/data/scans.
#include <stdio.h>
#include <stdlib.h>
#include <fcntl.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "find.h"
#include "synthetic_spectrum.h"

namespace
{

const char QUANTIFY_SURVEY[] = "quantify-survey-1351.txt";
const int QUANTIFY_PROCESS_RUNS = 21;

double Median(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

double MedianMilliseconds(int runs, const std::function<void()>& step)
{
    std::vector<double> times;
    for (int i = 0; i < runs; i++) {
        auto start = std::chrono::steady_clock::now();
        step();
        std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        times.push_back(took.count());
    }
    return Median(times);
}

// The brass survey of the tests, 1,351 points at 1 eV, as two columns.
bool WriteSurvey(const char* path)
{
    SyntheticSpectrum spectrum = SyntheticSurvey(BrassLines());
    std::swap(spectrum.first, spectrum.last);
    std::string text = SpectrumText(MakeSyntheticBlock(spectrum), false, 0);
    FILE* file = fopen(path, "wb");
    bool written = file != NULL && fwrite(text.data(), 1, text.size(), file) == text.size();
    return (file != NULL && fclose(file) == 0) && written;
}

// One run of the program, its output thrown away, and the processor time
// it took (user + system, ms): on a loaded machine the wall time also holds
// the waits for a processor. False when it could not be started.
bool RunProcess(const std::vector<std::string>& args, double* processor)
{
    fflush(stdout); // or the child would print what is still buffered
    pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0) {
        int sink = open("/dev/null", O_WRONLY);
        if (sink >= 0) {
            dup2(sink, STDOUT_FILENO);
            dup2(sink, STDERR_FILENO);
        }
        std::vector<char*> argv;
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(NULL);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    struct rusage usage;
    if (wait4(child, &status, 0, &usage) != child)
        return false;
    *processor = 1000.0 * (double)(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                 (double)(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
    return WIFEXITED(status) && WEXITSTATUS(status) != 127;
}

struct Timing {
    const char* what;
    std::vector<std::string> args; // after the program's name
};

void PrintTiming(const std::string& program, const Timing& timing, int runs)
{
    std::vector<std::string> args = timing.args;
    args.insert(args.begin(), "vantelix-find");
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(&arg[0]);
    FILE* sink = tmpfile();
    FILE* quiet = tmpfile();
    double inProcess = MedianMilliseconds(runs, [&] {
        rewind(sink);
        rewind(quiet);
        RunFind((int)argv.size(), argv.data(), stdin, sink, quiet);
    });
    fclose(sink);
    fclose(quiet);
    std::vector<std::string> command = timing.args;
    command.insert(command.begin(), program);
    bool started = true;
    std::vector<double> processor;
    double process = MedianMilliseconds(QUANTIFY_PROCESS_RUNS, [&] {
        double used = 0;
        started = RunProcess(command, &used) && started;
        processor.push_back(used);
    });
    printf("  %-62s %8.3f %8.2f %8.2f%s\n", timing.what, inProcess, process, Median(processor),
           started ? "" : " (did not start)");
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3 || argc > 4) {
        fprintf(stderr, "usage: quantify_benchmark BIN_FOLDER SCANS_FOLDER [RUNS]\n");
        return 2;
    }
    std::string bin = argv[1];
    std::string scans = argv[2];
    int runs = argc == 4 ? atoi(argv[3]) : 100;
    if (runs < 1 || !WriteSurvey(QUANTIFY_SURVEY)) {
        fprintf(stderr, "quantify_benchmark: bad run count, or cannot write %s\n", QUANTIFY_SURVEY);
        return 1;
    }
    std::string program = bin + "/vantelix-find";
    std::string data = bin + "/Vantelix.bin";
    const Timing timings[] = {
        {"1,351-point survey (brass, two columns), csv",
         {"--spectrum", QUANTIFY_SURVEY, "--source", "al", "--quantify", "--format", "csv",
          "--data", data}},
        {"1,351-point survey, table (identification and concentrations)",
         {"--spectrum", QUANTIFY_SURVEY, "--source", "al", "--quantify", "--data", data}},
        {"kratos_ni_w.vms: survey + 4 narrow scans (67 KB), csv",
         {"--spectrum", scans + "/kratos_ni_w.vms", "--quantify", "--format", "csv", "--data",
          data}},
        {"fe-co-ni-oxide-references.vms block 61: 62 blocks (603 KB), csv",
         {"--spectrum", scans + "/fe-co-ni-oxide-references.vms", "--block", "61", "--quantify",
          "--format", "csv", "--data", data}},
        {"the same, --regions none",
         {"--spectrum", scans + "/fe-co-ni-oxide-references.vms", "--block", "61", "--quantify",
          "--regions", "none", "--format", "csv", "--data", data}},
    };
    printf("vantelix-find --quantify (in process: median of %d runs; as a process: median of "
           "%d)\n",
           runs, QUANTIFY_PROCESS_RUNS);
    printf("  %-62s %8s %8s %8s\n", "", "in proc", "process", "its cpu");
    for (const Timing& timing : timings)
        PrintTiming(program, timing, runs);
    std::vector<std::string> version = {program, "--version"};
    std::vector<double> processor;
    double starting = MedianMilliseconds(QUANTIFY_PROCESS_RUNS, [&] {
        double used = 0;
        RunProcess(version, &used);
        processor.push_back(used);
    });
    printf("  %-62s %8s %8.2f %8.2f\n", "vantelix-find --version (starting a process)", "",
           starting, Median(processor));
    printf("  (milliseconds: in process, and as a process its wall and processor time)\n");
    remove(QUANTIFY_SURVEY);
    return 0;
}
