// Why a platform call failed, as facts: what went wrong and, where the OS gave them, its own
// words. The platforms return these; the portable code that answers the page or writes the log
// turns them into text through core/messages (one wording function for each type). Every member
// has an initialiser, so an error can be built naming only what it has ({.kind = ...}) without
// GCC 12's missing-field-initializers warning.
#pragma once
#include <cstddef>
#include <string>

namespace tarrowin {

// Why read_small_file gave no text (file_read_error_text): `missing` when there is no such file.
struct FileReadError {
    enum class Kind { missing, not_regular, too_large, system };
    Kind kind = Kind::system;
    std::size_t limit = 0;      // too_large: the limit the file is over, in bytes
    std::string system_text{};  // missing, system: the OS's own words
    [[nodiscard]] bool missing() const { return kind == Kind::missing; }
};

// Why replace_file left the file as it was (file_write_error_text).
struct FileWriteError {
    enum class Kind { not_regular, system };
    Kind kind = Kind::system;
    std::string system_text{};  // system: the OS's own words
};

// Why the clipboard could not be written, read or emptied (clipboard_error_text).
struct ClipboardError {
    enum class Kind {
        busy,            // another program held it open for all the retries
        alloc_failed,    // the memory block for the text
        lock_failed,     // locking that block
        format_refused,  // the system did not take the block for `format`
        system,          // `call` failed with the OS's words
    };
    Kind kind = Kind::system;
    unsigned format = 0;
    std::string call{};
    std::string system_text{};
};

// Why the window could not be resized or pinned (window_error_text).
struct WindowError {
    enum class Kind {
        size_out_of_range,  // beyond this platform's own limit: `width` x `height` as asked
        system,             // `call` failed with the OS's error `code`
    };
    Kind kind = Kind::system;
    double width = 0, height = 0;
    std::string call{};
    unsigned long code = 0;
};

// Why a link was not handed to the system's browser (link_error_text).
struct LinkError {
    enum class Kind {
        scheme_refused,  // not http or https
        launch_failed,   // the system refused it, with its error `code`
    };
    Kind kind = Kind::launch_failed;
    long long code = 0;
};

// Why no save dialog could be shown (save_dialog_error_text).
struct SaveDialogError {
    enum class Kind {
        already_open,  // one is open already (its loop keeps answering the page)
        system,        // `call` failed with the OS's words
    };
    Kind kind = Kind::system;
    std::string call{};
    std::string system_text{};
};

// Why a global hotkey could not be registered (hotkey_grab_error_text).
struct HotkeyGrabError {
    enum class Kind {
        not_on_layout,  // no key of the current keyboard layout makes it (X11)
        taken,          // another program holds the combination (X11's BadAccess)
        x_error,        // the X server refused the grab for another reason
        system,         // the system refused it
    };
    Kind kind = Kind::system;
    std::string system_text{};  // taken, x_error, system: the system's own words
};

}  // namespace tarrowin
