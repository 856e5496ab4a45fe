// The log line builder on any time and any text: one line, ending in exactly the text given.
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/log.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    int fields[6] = {};
    if (size < sizeof fields) return 0;
    std::memcpy(fields, data, sizeof fields);
    const std::string_view text(reinterpret_cast<const char*>(data) + sizeof fields, size - sizeof fields);
    const tarrowin::LocalTime t{fields[0], fields[1], fields[2], fields[3], fields[4], fields[5]};
    const std::string line = tarrowin::format_log_line(t, text);
    if (line.size() < text.size() + 1 || line.back() != '\n' ||
        line.compare(line.size() - 1 - text.size(), text.size(), text) != 0)
        std::abort();
    return 0;
}
