#pragma once

#include <QString>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <QDir>
#include <windows.h>
#endif

namespace platform {

// Whether another program has the file at `path` open and shares it with nobody (Windows'
// sharing modes: a backup or sync tool, an editor), where SQLite says only that it cannot open
// it. Elsewhere a file held open never keeps another from opening it. Inline, as RegularFile.h,
// so that the database needs no link to the platform library for it.
inline bool heldByAnotherProgram(const QString& path) {
#ifdef _WIN32
    const HANDLE file = CreateFileW(
        reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(path).utf16()), GENERIC_READ,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
        return false;
    }
    const DWORD error = GetLastError();
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
#else
    Q_UNUSED(path);
    return false;
#endif
}

}  // namespace platform
