// File operations shared by every subsystem: folder tests and creation, file dates, sizes and
// searches, the read-only attribute, time-stamped names, moving a file past a size and reading
// a whole text file. All of them go through the Env they are given.
//
// Failure conventions: the operations that answer a question (FolderExists, FileFound,
// GetFileSizeByName, GetFileDateTime) answer "no" / 0 on any failure; SetFileReadOnly,
// MoveFileIfLarger, EnsureFolder and LoadTextFile swallow every error and leave their neutral
// result. Nothing here raises.
//
// Thread safety: as safe as the Env; no state of their own.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/env.h"

namespace inxbld::install {

bool FolderExists(platform::Env& env, const std::string& folder);
// Creates folder and every missing parent. True when the folder exists afterwards.
bool CreateFolderPath(platform::Env& env, const std::string& folder);
// CreateFolderPath when the folder does not exist; failures are not reported.
void EnsureFolder(platform::Env& env, const std::string& folder);

// The file's last-write time; 0 when it does not exist or cannot be read.
platform::DateTime GetFileDateTime(platform::Env& env, const std::string& path);
// True when a search for path (a file name or a pattern with * and ?) finds an entry of any
// kind; *found (optional) then holds the first one.
bool FileFound(platform::Env& env, const std::string& pattern, platform::DirEntry* found);
// Size of the first entry found, 0 when none. Sizes beyond 2^31-1 read as 2147483647 (the
// 32-bit signed result never turns negative).
int32_t GetFileSizeByName(platform::Env& env, const std::string& pattern);

// Sets or clears the read-only attribute of a file. Folders and missing files are left alone;
// every error is swallowed.
void SetFileReadOnly(platform::Env& env, const std::string& path, bool read_only);

// path without extension + "-" + now formatted with pattern + path's extension.
// Example: ...\UserLog_X.TXT with "ddmmyyyy-hhmmss" gives ...\UserLog_X-08122026-211500.TXT.
std::string MakeTimeStampedFileName(platform::Env& env, const std::string& path,
                                    std::string_view pattern);
// Moves path to new_path when GetFileSizeByName(path) >= min_size. A failed move (target
// exists, file in use) is ignored and leaves both files as they were. True when moved.
bool MoveFileIfLarger(platform::Env& env, const std::string& path, const std::string& new_path,
                      int32_t min_size);
// The file's lines (split at CRLF, CR or LF) joined by CRLF, with no CRLF after the last line.
// On a read error: the text gathered so far (usually empty).
std::string LoadTextFile(platform::Env& env, const std::string& path);
// Writes text as the whole of path in one step: into path + ".tmp" (flushed to disk), then
// renamed onto path, so that path holds either its old content or all of text. Throws
// std::runtime_error naming the file when any step fails (the temporary file is removed).
void WriteFileAtomically(platform::Env& env, const std::string& path, const std::string& text);

}  // namespace inxbld::install
