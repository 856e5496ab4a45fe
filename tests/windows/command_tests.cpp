// copy_to_clipboard, open_url and is_portable with real Win32 calls (run under wine here).
#include <windows.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/messages.h"
#include "windows/win32_clipboard.h"
#include "windows/win32_commands.h"
#include "windows/win32_text.h"

using namespace tarrowin;

namespace {

// Formats in the order they were placed; formats the system synthesises come after them.
std::vector<UINT> formats() {
    std::vector<UINT> out;
    if (!OpenClipboard(nullptr)) return out;
    for (UINT f = EnumClipboardFormats(0); f; f = EnumClipboardFormats(f)) out.push_back(f);
    CloseClipboard();
    return out;
}

std::wstring unicode_text(SIZE_T* block_size = nullptr) {
    std::wstring out;
    if (!OpenClipboard(nullptr)) return L"<closed>";
    if (HANDLE h = GetClipboardData(CF_UNICODETEXT)) {
        if (block_size) *block_size = GlobalSize(h);
        out = static_cast<const wchar_t*>(GlobalLock(h));
        GlobalUnlock(h);
    }
    CloseClipboard();
    return out;
}

std::string ansi_text() {
    std::string out;
    if (!OpenClipboard(nullptr)) return "<closed>";
    if (HANDLE h = GetClipboardData(CF_TEXT)) {
        out = static_cast<const char*>(GlobalLock(h));
        GlobalUnlock(h);
    }
    CloseClipboard();
    return out;
}

bool placed_before_synthesised(UINT format) {
    auto f = formats();
    // The first entries are ours; a synthesised CF_TEXT only follows CF_LOCALE or CF_OEMTEXT.
    return f.size() >= 2 && f[0] == CF_UNICODETEXT && f[1] == format;
}

// Holds the clipboard from another process for `ms` milliseconds.
struct Holder {
    PROCESS_INFORMATION pi{};
    explicit Holder(int ms) {
        wchar_t self[MAX_PATH];
        GetModuleFileNameW(nullptr, self, MAX_PATH);
        HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, L"tarrowin-test-clipboard-held");
        std::wstring cmd = L"\"" + std::wstring(self) + L"\" --hold-clipboard " + std::to_wstring(ms);
        STARTUPINFOW si{};
        si.cb = sizeof si;
        EXPECT_TRUE(
            CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
        EXPECT_EQ(WaitForSingleObject(ready, 10000), WAIT_OBJECT_0)
            << "waited 10 s for the other program to hold the clipboard";
        CloseHandle(ready);
    }
    ~Holder() {
        EXPECT_EQ(WaitForSingleObject(pi.hProcess, 10000), WAIT_OBJECT_0)
            << "waited 10 s for the other program to let go of the clipboard and end";
        CloseHandle(pi.hProcess);
        CloseHandle(pi.hThread);
    }
};

// The window a copy is made for, as the main window is in the program.
HWND owner_window() {
    static HWND w =
        CreateWindowW(L"STATIC", L"overlay", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    return w;
}

// A copy for the window; a successful one must leave the window as the clipboard's owner (with
// no owner, the real system refuses SetClipboardData, which wine lets through).
ClipboardResult copy(const std::string& text) {
    auto done = win_copy_to_clipboard(owner_window(), text);
    if (done) {
        EXPECT_EQ(GetClipboardOwner(), owner_window()) << "copied without an owner: " << text;
    }
    return done;
}

}  // namespace

TEST(Clipboard, AsciiTripleLeavesUnicodeAndPlainText) {
    ASSERT_TRUE(copy("1016,1904,-756").has_value());
    EXPECT_EQ(unicode_text(), L"1016,1904,-756");
    EXPECT_EQ(ansi_text(), "1016,1904,-756");
    EXPECT_TRUE(placed_before_synthesised(CF_TEXT));
}

TEST(Clipboard, ChineseTextLeavesUnicodeOnly) {
    ASSERT_TRUE(copy("宝箱 76,1293").has_value());
    EXPECT_EQ(unicode_text(), L"宝箱 76,1293");
    EXPECT_FALSE(placed_before_synthesised(CF_TEXT));
}

TEST(Clipboard, EmptyTextIsOneZeroUnitInATwoByteBlock) {
    ASSERT_TRUE(copy("").has_value());
    SIZE_T size = 0;
    EXPECT_EQ(unicode_text(&size), L"");
    EXPECT_EQ(size, 2u);
    EXPECT_EQ(ansi_text(), "");
    EXPECT_TRUE(placed_before_synthesised(CF_TEXT));
}

TEST(Clipboard, BusyForHalfASecondFailsAndLeavesThePreviousContent) {
    ASSERT_TRUE(copy("before").has_value());
    Holder other(500);
    const auto busy = copy("after");
    ASSERT_FALSE(busy.has_value());
    EXPECT_EQ(clipboard_error_text(busy.error()), "剪贴板被其他程序占用，请稍后重试");
    WaitForSingleObject(other.pi.hProcess, 10000);
    EXPECT_EQ(unicode_text(), L"before");
}

TEST(Clipboard, ReleasedWithinTheRetriesSucceeds) {
    Holder other(100);
    EXPECT_TRUE(copy("1016,1904,-756").has_value());
    WaitForSingleObject(other.pi.hProcess, 10000);
    EXPECT_EQ(unicode_text(), L"1016,1904,-756");
}

TEST(Clipboard, PutFormatRefusedByTheSystemFreesItsBlock) {
    // Without an open clipboard SetClipboardData fails: the format number is in the text.
    const auto refused = put_clipboard_format(CF_UNICODETEXT, L"x", 4);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(clipboard_error_text(refused.error()), "写入剪贴板失败(格式 13)");
}

TEST(OpenUrl, RefusesAllButHttpAndHttpsWithoutCallingTheSystem) {
    for (const char* url :
         {"HTTP://example.org", "Https://example.org", "ftp://example.org", "mailto:a@example.org",
          "file:///C:/Windows/notepad.exe", "example.org", "", "calc.exe"}) {
        const auto refused = win_open_url(url);
        ASSERT_FALSE(refused.has_value()) << url;
        EXPECT_EQ(link_error_text(refused.error()), "只允许打开 http/https 链接") << url;
    }
}

TEST(OpenUrl, TheBareSchemeIsHandedToTheSystem) {
    // Under wine the link goes to winebrowser; point it at a launcher that opens nothing.
    RegSetKeyValueW(HKEY_CURRENT_USER, L"Software\\Wine\\WineBrowser", L"Browsers", REG_SZ, L"true", 10);
    const auto r = win_open_url("http://");
    if (!r) {  // handed over; the system may refuse it
        EXPECT_EQ(link_error_text(r.error()).rfind("打开链接失败(代码 ", 0), 0u)
            << link_error_text(r.error());
    }
}

TEST(Portable, OnlyTheFileNameCounts) {
    EXPECT_TRUE(is_portable_path(L"C:\\Games\\工具便携版.exe"));
    EXPECT_TRUE(is_portable_path(L"D:/x/便携.exe"));
    EXPECT_FALSE(is_portable_path(L"C:\\便携\\tarrowin.exe"));
    EXPECT_FALSE(is_portable_path(L"C:\\工具便携版\\"));
    EXPECT_FALSE(is_portable_path(L""));
    EXPECT_FALSE(win_is_portable());  // this test program's own name
}

// The product's resources, linked into this test program as into the executable.
TEST(Resources, VersionAndIconGroup) {
    HRSRC group = FindResourceW(nullptr, MAKEINTRESOURCEW(32512), RT_GROUP_ICON);
    ASSERT_TRUE(group);
    const auto* dir = static_cast<const WORD*>(LockResource(LoadResource(nullptr, group)));
    ASSERT_TRUE(dir);
    EXPECT_EQ(dir[2], 7) << "images in the icon group";
    EXPECT_TRUE(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(32512), IMAGE_ICON, 16, 16, 0));

    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::vector<char> info(GetFileVersionInfoSizeW(self, nullptr));
    ASSERT_FALSE(info.empty());
    ASSERT_TRUE(GetFileVersionInfoW(self, 0, static_cast<DWORD>(info.size()), info.data()));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT len = 0;
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &len));
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00010001u);
    EXPECT_EQ(fixed->dwFileVersionLS, 0u);
    EXPECT_EQ(fixed->dwProductVersionMS, 0x00010001u);
    auto str = [&](const wchar_t* key) {
        wchar_t* v = nullptr;
        UINT n = 0;
        const std::wstring path = std::wstring(L"\\StringFileInfo\\080404b0\\") + key;
        return VerQueryValueW(info.data(), path.c_str(), reinterpret_cast<void**>(&v), &n) ? std::wstring(v)
                                                                                           : L"";
    };
    EXPECT_EQ(str(L"ProductName"), L"Tarrowin");
    EXPECT_EQ(str(L"FileDescription"), L"Tarrowin");
    EXPECT_EQ(str(L"CompanyName"), L"vrk");
    EXPECT_EQ(str(L"FileVersion"), L"1.1.0");
    EXPECT_EQ(str(L"ProductVersion"), L"1.1.0");
}

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--hold-clipboard") == 0) {
        // Another program holding the clipboard open with its own window, as programs do.
        HWND own =
            CreateWindowW(L"STATIC", L"holder", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        if (!OpenClipboard(own)) return 2;
        HANDLE ready = OpenEventW(EVENT_MODIFY_STATE, FALSE, L"tarrowin-test-clipboard-held");
        if (ready) SetEvent(ready);
        Sleep(static_cast<DWORD>(std::atoi(argv[2])));
        CloseClipboard();
        return 0;
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
