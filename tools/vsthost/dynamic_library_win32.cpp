// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#include "dynamic_library.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace vsthost {

namespace {

// Paths arrive as UTF-8; the wide call is the one that takes any file name.
std::wstring widen(const std::string& text) {
    // The first call only measures. The length is passed explicitly, so no terminator is counted;
    // the wstring adds its own.
    const int length =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &wide[0], length);
    return wide;
}

std::string describeError(DWORD code) {
    char* message = nullptr;
    // With ALLOCATE_BUFFER the system allocates the text and stores its address in message, hence
    // the cast and the LocalFree below. IGNORE_INSERTS is needed because no arguments are given
    // for placeholders.
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<char*>(&message), 0, nullptr);
    std::string text = length ? std::string(message, length) : std::string();
    LocalFree(message);
    // System messages usually end in a line break, which would split the one-line reason.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return text + " (error " + std::to_string(code) + ")";
}

} // namespace

std::unique_ptr<DynamicLibrary> DynamicLibrary::open(const std::string& path, std::string& error) {
    // A bare file name would make LoadLibrary search the system's folders as well.
    const bool bareName = path.find_first_of("/\\") == std::string::npos;
    // "plug.dll" becomes ".\plug.dll", relative to the current folder.
    const std::string where = bareName ? ".\\" + path : path;
    HMODULE handle = LoadLibraryW(widen(where).c_str());
    if (!handle) {
        error = "cannot load " + path + ": " + describeError(GetLastError());
        return nullptr;
    }
    return std::unique_ptr<DynamicLibrary>(new DynamicLibrary(handle));
}

DynamicLibrary::~DynamicLibrary() {
    FreeLibrary(static_cast<HMODULE>(handle_));
}

void* DynamicLibrary::symbol(const char* name) const {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
}

} // namespace vsthost
