// A plain main for a fuzz target, in place of libFuzzer: runs the target on
// the empty input and on each file named, as libFuzzer replays a corpus. The
// native tests build every target with it and run it on the target's seeds,
// so a target that no longer builds, or a seed (a finding kept as one) that
// breaks a target's promise, fails the quick loop and not only CI's fuzzing.
// A broken promise aborts, which fails the test.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
// Defined by the targets that set something up once (find_arguments_fuzz
// writes its data file); weak, so that the others link without it.
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace
{

bool ReadInput(const char* path, std::vector<uint8_t>* bytes)
{
    FILE* file = fopen(path, "rb");
    if (file == NULL)
        return false;
    uint8_t buffer[65536];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes->insert(bytes->end(), buffer, buffer + got);
    bool read = ferror(file) == 0;
    fclose(file);
    return read;
}

} // namespace

int main(int argc, char** argv)
{
    if (LLVMFuzzerInitialize != NULL)
        LLVMFuzzerInitialize(&argc, &argv);
    // libFuzzer starts with the empty input, given as a valid pointer.
    static const uint8_t EMPTY[1] = {0};
    LLVMFuzzerTestOneInput(EMPTY, 0);
    int status = 0;
    for (int i = 1; i < argc; i++) {
        std::vector<uint8_t> bytes;
        if (!ReadInput(argv[i], &bytes)) {
            fprintf(stderr, "cannot read %s\n", argv[i]);
            status = 1;
            continue;
        }
        // A copy of its own, so that reading past the end is seen by ASan.
        std::vector<uint8_t> input(bytes);
        LLVMFuzzerTestOneInput(input.empty() ? EMPTY : input.data(), input.size());
    }
    printf("%d inputs and the empty one replayed\n", argc - 1);
    return status;
}
