// Runs a fuzz harness over files, as libFuzzer runs it over its corpus, so that every harness is built and run by
// make test without libFuzzer: the seed corpus must be there and hold inputs, the saved findings (inputs that once
// found a fault) may be there; a harness that aborts or crashes on any of them fails the test.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace
{

std::vector<std::filesystem::path> inputsIn(const std::filesystem::path& place)
{
    std::vector<std::filesystem::path> found;
    std::error_code error;
    if (std::filesystem::is_regular_file(place, error))
        return {place};
    for (std::filesystem::recursive_directory_iterator it(place, error), end; !error && it != end; it.increment(error))
        if (it->is_regular_file(error) && it->path().filename().string().front() != '.')
            found.push_back(it->path());
    std::sort(found.begin(), found.end());
    return found;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <seed corpus> [<saved findings>…]\n", argv[0]);
        return 2;
    }
    if (LLVMFuzzerInitialize)
        LLVMFuzzerInitialize(&argc, &argv);
    size_t run = 0;
    for (int a = 1; a < argc; ++a) {
        const std::vector<std::filesystem::path> inputs = inputsIn(argv[a]);
        if (a == 1 && inputs.empty()) {
            std::fprintf(stderr, "%s: the seed corpus %s holds no input\n", argv[0], argv[1]);
            return 2;
        }
        for (const std::filesystem::path& input : inputs) {
            std::ifstream file(input, std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
            if (!file.good() && !file.eof()) {
                std::fprintf(stderr, "%s: cannot read %s\n", argv[0], input.c_str());
                return 2;
            }
            // Named first: a fault ends the process, and the last name said is the input that found it.
            std::fprintf(stderr, "%s\n", input.c_str());
            LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
            ++run;
        }
    }
    std::fprintf(stderr, "%zu inputs, no fault\n", run);
    return 0;
}
