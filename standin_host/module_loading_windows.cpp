// The modeller's way: LoadLibrary and GetProcAddress. A deliverable imports the
// host functions from "standin_host.exe", which the loader resolves against
// this process's main module, so the executable must carry that name.
#include "module_loading.h"

#include <windows.h>

#include <string>

namespace standin {
namespace {

std::wstring wide(const std::string &text)
{
    if (text.empty()) {
        return std::wstring();
    }
    const int length =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &out[0], length);
    return out;
}

std::string system_message(DWORD code)
{
    char *buffer = nullptr;
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<char *>(&buffer), 0, nullptr);
    std::string text = "error " + std::to_string(code);
    if (length && buffer) {
        std::string message(buffer, length);
        while (!message.empty() &&
               (message.back() == '\n' || message.back() == '\r' || message.back() == ' ')) {
            message.pop_back();
        }
        text += ": " + message;
    }
    LocalFree(buffer);
    return text;
}

}  // namespace

void *open_module(const std::string &path, std::string &error)
{
    // No error dialogs: a host under test has nobody to click them away.
    const UINT previous_mode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    HMODULE module = LoadLibraryW(wide(path).c_str());
    const DWORD code = GetLastError();
    SetErrorMode(previous_mode);
    if (!module) {
        error = system_message(code);
    }
    return reinterpret_cast<void *>(module);
}

void *module_function(void *module, const char *name)
{
    return reinterpret_cast<void *>(GetProcAddress(static_cast<HMODULE>(module), name));
}

void close_module(void *module)
{
    FreeLibrary(static_cast<HMODULE>(module));
}

bool module_is_loaded(const std::string &path)
{
    return GetModuleHandleW(wide(path).c_str()) != nullptr;
}

}  // namespace standin
