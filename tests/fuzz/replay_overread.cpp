// A faulty target for the replay's own test: it reads the byte just past its input.
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const volatile std::uint8_t* bytes = data;
    return bytes[size] == 0 ? 0 : 1;
}
