// The settings file reader on any bytes: writing it back changes nothing a reader sees, and a
// value set afterwards reads back as given (on one line) without disturbing any other key.
#include <cstdlib>
#include <string>

#include "core/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto file = tarrowin::SettingsFile::parse(text);
    const auto again = tarrowin::SettingsFile::parse(file.text());
    if (again.text() != file.text()) std::abort();

    auto changed = again;
    changed.set("window", "x", "12\n34");
    const auto reread = tarrowin::SettingsFile::parse(changed.text());
    if (reread.get("window", "x") != "12 34") std::abort();
    for (const char* key : {"y", "hide", "x"})
        for (const char* section : {"", "hotkeys"})
            if (reread.get(section, key) != file.get(section, key)) std::abort();
    return 0;
}
