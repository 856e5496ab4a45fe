// The common item dialog for save_file (IFileSaveDialog), modal to the main window.
#pragma once
#include <windows.h>

#include "core/commands.h"

namespace tarrowin {

// Shows the system's save dialog over `owner` with the suggested name, offering the name's own
// extension first; asks before replacing a file. Needs a single-threaded COM apartment (the
// UI thread's). Returns when the player has answered.
[[nodiscard]] SaveChoice show_save_dialog(HWND owner, const SaveDialogRequest& request);

}  // namespace tarrowin
