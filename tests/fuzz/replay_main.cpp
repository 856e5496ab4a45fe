// The entry of a fuzz target built without libFuzzer (GCC's sanitizer build): it runs the
// target once on each file named on the command line, as libFuzzer does when given files, and
// fails on the first file it cannot read. Each input is copied into a heap block of exactly its
// size, as libFuzzer does, so that a read past its end is AddressSanitizer's to report.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <input file>...\n", argv[0]);
        return 2;
    }
    for (int i = 1; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "%s: cannot be opened\n", argv[i]);
            return 1;
        }
        const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        if (in.bad()) {
            std::fprintf(stderr, "%s: cannot be read\n", argv[i]);
            return 1;
        }
        const auto input = std::make_unique_for_overwrite<std::uint8_t[]>(bytes.size());
        std::memcpy(input.get(), bytes.data(), bytes.size());
        LLVMFuzzerTestOneInput(input.get(), bytes.size());
        std::printf("ran %s (%zu bytes)\n", argv[i], bytes.size());
    }
    std::printf("%d inputs ran\n", argc - 1);
    return 0;
}
