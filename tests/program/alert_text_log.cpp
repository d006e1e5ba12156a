// Preloaded into the program by the sound-server tests: the words of each message
// dialog it makes are appended to the file named by LUMIVEX_ALERT_TEXT_LOG, one
// line each, starting "alert:". GTK 3 draws a dialog's text itself, so the X server
// never holds it; this is where a test reads what the user reads. The dialogs are
// made as before, from the text already formatted.
#include <dlfcn.h>
#include <glib.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace {

void record(const char* lead, const gchar* text) {
    static std::mutex one;
    const char* path = std::getenv("LUMIVEX_ALERT_TEXT_LOG");
    if (path == nullptr || text == nullptr) return;
    const std::lock_guard lock(one);
    if (FILE* log = std::fopen(path, "a"); log != nullptr) {
        std::fprintf(log, "%s%s", lead, text);
        std::fclose(log);
    }
}

template <class Function>
Function next(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// The text the dialog shows below its first words, recorded, then given to GTK.
void secondary(const char* name, void* dialog, gchar* text) {
    using Format = void (*)(void*, const gchar*, ...);
    record(" ", text);
    const auto real = next<Format>(name);
    if (text != nullptr)
        real(dialog, "%s", text);
    else
        real(dialog, nullptr);
    g_free(text);
}

}  // namespace

#define LUMIVEX_FORMATTED(text, format)                                 \
    gchar* text = nullptr;                                              \
    if (format != nullptr) {                                            \
        va_list args;                                                   \
        va_start(args, format);                                         \
        text = g_strdup_vprintf(format, args);                          \
        va_end(args);                                                   \
    }

// GtkWidget* gtk_message_dialog_new(GtkWindow*, GtkDialogFlags, GtkMessageType,
// GtkButtonsType, const gchar* format, ...): the dialog's first words.
extern "C" void* gtk_message_dialog_new(void* parent, int flags, int type, int buttons, const gchar* format, ...) {
    using New = void* (*)(void*, int, int, int, const gchar*, ...);
    static const auto real = next<New>("gtk_message_dialog_new");
    LUMIVEX_FORMATTED(text, format)
    record("\nalert: ", text != nullptr ? text : "");
    void* dialog = text != nullptr ? real(parent, flags, type, buttons, "%s", text)
                                   : real(parent, flags, type, buttons, nullptr);
    g_free(text);
    return dialog;
}

// The words below the first, as text or as markup.
extern "C" void gtk_message_dialog_format_secondary_text(void* dialog, const gchar* format, ...) {
    LUMIVEX_FORMATTED(text, format)
    secondary("gtk_message_dialog_format_secondary_text", dialog, text);
}

extern "C" void gtk_message_dialog_format_secondary_markup(void* dialog, const gchar* format, ...) {
    LUMIVEX_FORMATTED(text, format)
    secondary("gtk_message_dialog_format_secondary_markup", dialog, text);
}
