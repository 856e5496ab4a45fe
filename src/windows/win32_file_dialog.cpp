/*
 * Shows the system save dialog for save_file and turns the player's answer into a SaveChoice: a
 * UTF-8 path, an empty optional when the player cancels, or an error naming the call that failed.
 * A static flag refuses a second dialog while one is open. The COM objects are held in ComPtr and
 * the result string in CoTaskString, so every early return releases them.
 */
#include "windows/win32_file_dialog.h"

#include <shobjidl.h>

#include "core/messages.h"
#include "windows/win32_com.h"
#include "windows/win32_text.h"

namespace tarrowin {
namespace {

// Holds the string that GetDisplayName allocates and frees it with CoTaskMemFree. CoTaskMemFree
// accepts null, so this is harmless when the call failed before setting `p`.
struct CoTaskString {
    PWSTR p = nullptr;
    ~CoTaskString() { CoTaskMemFree(p); }
};

// The HRESULT is passed to system_error_text as a DWORD, so the error text is looked up from the
// HRESULT's full value.
SaveDialogError failed(const char* call, HRESULT hr) {
    return {SaveDialogError::Kind::system, call, system_error_text(static_cast<DWORD>(hr))};
}

}  // namespace

SaveChoice show_save_dialog(HWND owner, const SaveDialogRequest& request) {
    // The dialog's own loop keeps answering the page (see on_message in wv2_adapter.cpp), so a
    // second call can arrive while the first dialog is open.
    static bool open = false;
    if (open) return std::unexpected(SaveDialogError{.kind = SaveDialogError::Kind::already_open});
    open = true;
    // Clears the flag in its destructor, so every return below, error or not, allows the next
    // dialog.
    struct Reopen {
        ~Reopen() { open = false; }
    } reopen;

    ComPtr<IFileSaveDialog> dialog;
    HRESULT hr = CoCreateInstance(CLSID_FileSaveDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileSaveDialog,
                                  reinterpret_cast<void**>(dialog.put()));
    if (FAILED(hr)) return std::unexpected(failed("CoCreateInstance(FileSaveDialog)", hr));
    // Reads the dialog's default options first, so SetOptions adds flags to them instead of
    // replacing them.
    FILEOPENDIALOGOPTIONS options = 0;
    dialog->GetOptions(&options);
    dialog->SetOptions(options | FOS_OVERWRITEPROMPT | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST |
                       FOS_NOREADONLYRETURN);
    dialog->SetTitle(to_wide(request.title).c_str());

    const std::string& name = request.suggested_name;
    // For "progress.json" the extension is "json" and the pattern "*.json". A name with no dot,
    // one starting with a dot (".profile") or one ending in a dot ("save.") gives an empty
    // extension, and then no file types are set.
    const auto dot = name.rfind('.');
    const std::wstring extension =
        dot == std::string::npos || dot == 0 || dot + 1 == name.size() ? L"" : to_wide(name.substr(dot + 1));
    const std::wstring pattern = L"*." + extension;
    if (!extension.empty()) {
        const std::wstring all = to_wide(kAllFilesFilter);
        const COMDLG_FILTERSPEC types[] = {{pattern.c_str(), pattern.c_str()}, {all.c_str(), L"*.*"}};
        dialog->SetFileTypes(2, types);
        // The type index counts from 1, so this selects the name's own pattern rather than all
        // files.
        dialog->SetFileTypeIndex(1);
        dialog->SetDefaultExtension(extension.c_str());
    }
    dialog->SetFileName(to_wide(name).c_str());

    hr = dialog->Show(owner);
    // A cancel is a normal answer, an empty optional, not an error.
    if (hr == HRESULT_FROM_WIN32(ERROR_CANCELLED)) return std::optional<std::string>();
    if (FAILED(hr)) return std::unexpected(failed("IFileSaveDialog::Show", hr));
    ComPtr<IShellItem> item;
    if (hr = dialog->GetResult(item.put()); FAILED(hr))
        return std::unexpected(failed("IFileSaveDialog::GetResult", hr));
    CoTaskString path;
    if (hr = item->GetDisplayName(SIGDN_FILESYSPATH, &path.p); FAILED(hr))
        return std::unexpected(failed("IShellItem::GetDisplayName", hr));
    return std::optional<std::string>(to_utf8(path.p));
}

}  // namespace tarrowin
