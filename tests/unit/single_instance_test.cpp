// Which starts count as the same running copy.
#include <gtest/gtest.h>

#include <string>

#include "core/single_instance.h"

using namespace tarrowin;

TEST(SingleInstance, OneNamePerUserProfileAndEdition) {
    const std::string profile = "/home/p/.local/share/tarrowin/webview";
    const std::string name = instance_name(profile, false, 1000);
    EXPECT_EQ(instance_name(profile, false, 1000), name) << "every start of the same copy";
    // Each of these keeps progress of its own (or belongs to someone else): a copy of its own.
    EXPECT_NE(instance_name(profile, true, 1000), name) << "the portable edition";
    EXPECT_NE(instance_name(profile, false, 1001), name) << "another user";
    EXPECT_NE(instance_name("/home/q/.local/share/tarrowin/webview", false, 1000), name) << "another profile";
    EXPECT_NE(instance_name(profile + "/", false, 1000), name);
}

TEST(SingleInstance, TheNameIsShortAndPlainWhateverThePath) {
    const std::string odd = std::string(4000, 'x') + "/\n\0便携 " + std::string(1, '\xff');
    for (const auto& path : {std::string(), std::string("/"), odd}) {
        for (const bool portable : {false, true}) {
            const std::string name = instance_name(path, portable, 4294967295ul);
            EXPECT_LE(name.size(), 64u) << name;
            for (const char c : name)
                EXPECT_TRUE((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-') << name;
        }
    }
}
