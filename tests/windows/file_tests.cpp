// The Windows platform's whole-file reads, atomic replacement and settings folder (real Win32
// file calls, run under wine here).
#include <windows.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "windows/win32_platform.h"
#include "windows/win32_text.h"

using namespace tarrowin;

namespace {

std::string scratch_folder() {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring folder =
        std::wstring(temp) + L"tarrowin-files-" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(folder.c_str(), nullptr);
    return to_utf8(folder);
}

int files_in(const std::string& folder) {
    WIN32_FIND_DATAW fd;
    HANDLE find = FindFirstFileW(to_wide(folder + "\\*").c_str(), &fd);
    int n = 0;
    if (find == INVALID_HANDLE_VALUE) return n;
    do {
        if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) ++n;
    } while (FindNextFileW(find, &fd));
    FindClose(find);
    return n;
}

}  // namespace

TEST(Win32Files, ReplaceReadAndTheirErrors) {
    Win32Platform p;
    const std::string folder = scratch_folder();
    const std::string path = folder + "\\设置.ini";  // a name that is not ASCII
    ASSERT_TRUE(p.replace_file(path, "first\r\n").has_value());
    ASSERT_TRUE(p.replace_file(path, "second").has_value());
    EXPECT_EQ(p.read_small_file(path, 100).value(), "second");
    EXPECT_EQ(files_in(folder), 1);  // no temporary file left

    const auto big = p.read_small_file(path, 3);
    ASSERT_FALSE(big.has_value());
    EXPECT_EQ(big.error().kind, FileReadError::Kind::too_large);
    const auto missing = p.read_small_file(folder + "\\none.ini", 100);
    ASSERT_FALSE(missing.has_value());
    EXPECT_TRUE(missing.error().missing());

    const auto no_folder = p.replace_file(folder + "\\no\\x.ini", "x");
    ASSERT_FALSE(no_folder.has_value());
    EXPECT_NE(no_folder.error().system_text.find("(0x00000003)"), std::string::npos)
        << no_folder.error().system_text;
    EXPECT_EQ(files_in(folder), 1);

    DeleteFileW(to_wide(path).c_str());
    RemoveDirectoryW(to_wide(folder).c_str());
}

// A write that fails half-way (here a full disk) is reported, with the system's reason, and
// nothing takes the file's name. (The half-written temporary file is deleted too, but wine
// refuses to delete the link to /dev/full that stands in for it here, so that is not checked.)
TEST(Win32Files, AFailedWriteIsReportedAndReplacesNothing) {
    const char* dir = std::getenv("TARROWIN_FULL_DISK_DIR");
    ASSERT_NE(dir, nullptr) << "ctest prepares the folder (tests/windows/CMakeLists.txt)";
    const std::string folder = "Z:" + std::string(dir);
    Win32Platform p;
    ASSERT_EQ(files_in(folder), 1) << "the link to /dev/full";
    const auto full = p.replace_file(folder + "\\进度.json", std::string(64 * 1024, 'x'));
    ASSERT_FALSE(full.has_value());
    EXPECT_NE(full.error().system_text.find("(0x00000070)"), std::string::npos)  // ERROR_DISK_FULL
        << full.error().system_text;
    const auto after = p.read_small_file(folder + "\\进度.json", 100);
    ASSERT_FALSE(after.has_value());
    EXPECT_TRUE(after.error().missing());
}

TEST(Win32Files, SettingsFolderIsTheRoamingAppDataFolder) {
    Win32Platform p;
    SetEnvironmentVariableW(L"APPDATA", L"C:\\users\\u\\AppData\\Roaming");
    EXPECT_EQ(p.settings_folder(), "C:\\users\\u\\AppData\\Roaming\\Tarrowin");
    SetEnvironmentVariableW(L"APPDATA", nullptr);
    EXPECT_EQ(p.settings_folder(), std::nullopt);
}
