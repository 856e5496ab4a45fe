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

// Every copy of the program appends to one startup log. A line is written while no other writer
// has the file open: one that finds another copy in the middle of its line waits, and its own
// line follows whole (it is neither dropped nor mixed into the other's).
TEST(Win32Files, ALogLineWaitsWhileAnotherCopyWritesItsOwn) {
    Win32Platform p;
    const std::string folder = scratch_folder();
    const std::string path = folder + "\\启动日志.txt";
    p.append_to_file(path, "first\n");
    EXPECT_TRUE(p.can_append(path));
    // The other copy, writing its line: the file open to it alone, as the platform opens it.
    HANDLE other = CreateFileW(to_wide(path).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_DELETE,
                               nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    struct Job {
        Win32Platform* p;
        const std::string* path;
    } job{&p, &path};
    HANDLE writer = CreateThread(
        nullptr, 0,
        [](void* arg) -> DWORD {
            auto* j = static_cast<Job*>(arg);
            if (!j->p->can_append(*j->path)) return 1;
            j->p->append_to_file(*j->path, "mine\n");
            return 0;
        },
        &job, 0, nullptr);
    ASSERT_TRUE(writer);
    EXPECT_EQ(WaitForSingleObject(writer, 200), static_cast<DWORD>(WAIT_TIMEOUT)) << "it waits its turn";
    DWORD written = 0;
    WriteFile(other, "other's line\n", 13, &written, nullptr);
    CloseHandle(other);
    ASSERT_EQ(WaitForSingleObject(writer, 5000), WAIT_OBJECT_0);
    DWORD code = 9;
    GetExitCodeThread(writer, &code);
    CloseHandle(writer);
    EXPECT_EQ(code, 0u) << "the log was there for it";
    EXPECT_EQ(p.read_small_file(path, 100).value(), "first\nother's line\nmine\n");
    DeleteFileW(to_wide(path).c_str());
    RemoveDirectoryW(to_wide(folder).c_str());
}
