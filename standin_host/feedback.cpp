// Message boxes and the status line. The stand-in host has no windows: it
// logs every text (tests read the log) and shows dialogs on standard error.
// And whether standard output is a terminal, which sets how it is buffered.
#include <cstdarg>
#include <cstdio>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

#include "host_state.h"

namespace standin {

void log_message(MessageKind kind, const std::string &text)
{
    scene().messages.push_back(Message{kind, text});
}

const std::vector<Message> &messages()
{
    return scene().messages;
}

std::vector<std::string> dialogs()
{
    std::vector<std::string> texts;
    for (const Message &message : scene().messages) {
        if (message.kind == MessageKind::dialog) {
            texts.push_back(message.text);
        }
    }
    return texts;
}

const std::string &status_line()
{
    return scene().status_line;
}

namespace {
bool dialogs_shown = true;
}

void set_dialogs_shown(bool shown)
{
    dialogs_shown = shown;
}

bool standard_output_is_terminal()
{
#if defined(_WIN32)
    return _isatty(_fileno(stdout)) != 0;
#else
    return isatty(fileno(stdout)) != 0;
#endif
}

}  // namespace standin

using namespace standin;

extern "C" void windows_message_dialog(const char *format, ...)
{
    std::string text;
    if (format) {
        std::va_list args;
        va_start(args, format);
        std::va_list measure;
        va_copy(measure, args);
        const int length = std::vsnprintf(nullptr, 0, format, measure);
        va_end(measure);
        if (length > 0) {
            text.resize(static_cast<size_t>(length) + 1);
            std::vsnprintf(&text[0], text.size(), format, args);
            text.resize(static_cast<size_t>(length));
        }
        va_end(args);
    }
    log_message(MessageKind::dialog, text);
    if (dialogs_shown) {
        std::fprintf(stderr, "%s\n", text.c_str());
    }
}

extern "C" void display_message(const char *text)
{
    scene().status_line = text ? text : "";
    log_message(MessageKind::status, scene().status_line);
}
