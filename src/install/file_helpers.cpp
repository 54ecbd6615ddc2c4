/*
 * File and folder helpers over Env that turn a failed status into a neutral result;
 * WriteFileAtomically instead throws std::runtime_error. The size, read-only and move helpers go
 * through FileFound, which keeps only the first entry of a search, so a pattern that matches
 * several files acts on the first one the Env returns.
 */
#include "install/file_helpers.h"

#include <limits>
#include <memory>
#include <stdexcept>
#include <vector>

#include "install/path_text.h"
#include "util/date_time.h"
#include "util/name_value_list.h"

namespace inxbld::install {

using platform::Env;

bool FolderExists(Env& env, const std::string& folder) {
  return !folder.empty() && env.FolderExists(folder);
}

bool CreateFolderPath(Env& env, const std::string& folder) {
  const char sep = env.PathSeparator();
  const std::string target = RemoveTrailingBackslash(folder, sep);
  // Stripping the trailing separator lets a folder written with or without one give the same
  // target.
  if (target.empty()) return false;
  if (env.FolderExists(target)) return true;
  const std::string parent = GetParentFolder(target, sep);
  // The parent != target test stops the recursion at a root, whose parent is itself.
  if (!parent.empty() && parent != target && !env.FolderExists(parent)) {
    if (!CreateFolderPath(env, parent)) return false;
  }
  env.CreateFolder(target);  // a concurrent creator may win; the test below decides
  return env.FolderExists(target);
}

void EnsureFolder(Env& env, const std::string& folder) {
  if (!FolderExists(env, folder)) CreateFolderPath(env, folder);
}

platform::DateTime GetFileDateTime(Env& env, const std::string& path) {
  platform::FileAttributes attributes;
  // An empty path or a failed attribute read gives 0.
  if (path.empty() || !env.GetAttributes(path, &attributes).ok()) return 0;
  return attributes.last_write;
}

bool FileFound(Env& env, const std::string& pattern, platform::DirEntry* found) {
  if (pattern.empty()) return false;
  std::vector<platform::DirEntry> entries;
  if (!env.FindFiles(pattern, &entries).ok() || entries.empty()) return false;
  if (found != nullptr) *found = entries.front();
  return true;
}

int32_t GetFileSizeByName(Env& env, const std::string& pattern) {
  platform::DirEntry entry;
  if (!FileFound(env, pattern, &entry)) return 0;
  constexpr uint64_t kMax = static_cast<uint64_t>(std::numeric_limits<int32_t>::max());
  // Clamped: a 3,000,000,000-byte file reads as 2147483647.
  return static_cast<int32_t>(entry.attributes.size > kMax ? kMax : entry.attributes.size);
}

void SetFileReadOnly(Env& env, const std::string& path, bool read_only) {
  try {
    platform::DirEntry entry;
    if (!FileFound(env, path, &entry)) return;
    // Dot entries and directories are skipped, and nothing is written when the attribute already
    // matches.
    if (entry.name == "." || entry.name == ".." || entry.attributes.is_directory) return;
    if (entry.attributes.read_only == read_only) return;
    const char sep = env.PathSeparator();
    // The search gives a bare name, so path's folder is put in front of it again.
    env.SetReadOnly(ExtractFilePath(path, sep) + entry.name, read_only);
  } catch (...) {
    // The attribute stays as it was.
  }
}

std::string MakeTimeStampedFileName(Env& env, const std::string& path, std::string_view pattern) {
  const char sep = env.PathSeparator();
  const platform::LocaleFormats locale = env.GetLocaleFormats();
  return RemoveFileExt(path, sep) + "-" +
         util::FormatDateTime(pattern, env.Now(), locale.date_separator, locale.time_separator) +
         ExtractFileExt(path, sep);
}

bool MoveFileIfLarger(Env& env, const std::string& path, const std::string& new_path,
                      int32_t min_size) {
  try {
    // A missing file reads as size 0, so it is moved only when min_size is 0 or less.
    if (GetFileSizeByName(env, path) < min_size) return false;
    return env.MoveFile(path, new_path).ok();
  } catch (...) {
    return false;
  }
}

std::string LoadTextFile(Env& env, const std::string& path) {
  std::string content;
  try {
    std::unique_ptr<platform::File> file;
    if (env.OpenFile(path, platform::AccessMode::kRead, platform::ShareMode::kShared,
                     platform::Disposition::kOpenExisting, &file)
            .ok()) {
      char buf[64 * 1024];
      uint64_t offset = 0;
      for (;;) {
        size_t read = 0;
        // Reads 64 KiB chunks at growing offsets until a read fails or returns nothing.
        if (!file->Read(offset, sizeof buf, buf, &read).ok() || read == 0) break;
        content.append(buf, read);
        offset += read;
      }
    }
  } catch (...) {
    // Keep what was read.
  }
  util::NameValueList lines;
  // Splitting and rejoining turns every line break into CRLF: "a\nb" becomes "a\r\nb\r\n", then
  // the trim below gives "a\r\nb".
  lines.SetText(content);
  std::string text = lines.Text();
  if (!text.empty()) text.resize(text.size() - 2);  // no CRLF after the last line
  return text;
}

void WriteFileAtomically(Env& env, const std::string& path, const std::string& text) {
  const std::string temporary = path + ".tmp";
  // Removes the temporary file before throwing, so only a failed open leaves nothing to clean up.
  const auto fail = [&](const platform::Status& s) {
    env.DeleteFile(temporary);
    throw std::runtime_error(path + ": " + s.ToString());
  };
  {
    std::unique_ptr<platform::File> file;
    platform::Status s = env.OpenFile(temporary, platform::AccessMode::kReadWrite,
                                      platform::ShareMode::kExclusive,
                                      platform::Disposition::kCreateAlways, &file);
    if (!s.ok()) throw std::runtime_error(path + ": " + s.ToString());
    s = file->Write(0, text.data(), text.size());
    if (s.ok()) s = file->Sync();
    if (!s.ok()) {
      // The handle is closed before fail deletes the temporary file.
      file.reset();
      fail(s);
    }
  }
  // Only after a successful write and flush is the temporary file moved onto path.
  const platform::Status moved = env.ReplaceFile(temporary, path);
  if (!moved.ok()) fail(moved);
}

}  // namespace inxbld::install
