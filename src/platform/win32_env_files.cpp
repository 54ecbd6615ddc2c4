// Win32Env: files, attributes, directory search, folders.
#include "platform/win32_api.h"

#include <algorithm>

#include "platform/win32_env.h"
#include "platform/win32_error.h"
#include "platform/win32_file.h"
#include "platform/win32_text.h"
#include "platform/wildcard.h"

namespace inxbld::platform {

namespace {

DWORD ShareFlags(ShareMode share) {
  switch (share) {
    case ShareMode::kExclusive:
      return 0;
    case ShareMode::kDenyWrite:
      return FILE_SHARE_READ;
    case ShareMode::kShared:
      return FILE_SHARE_READ | FILE_SHARE_WRITE;
  }
  return 0;
}

DWORD CreationFlags(Disposition disposition) {
  switch (disposition) {
    case Disposition::kOpenExisting:
      return OPEN_EXISTING;
    case Disposition::kCreateNew:
      return CREATE_NEW;
    case Disposition::kCreateAlways:
      return CREATE_ALWAYS;
    case Disposition::kOpenAlways:
      return OPEN_ALWAYS;
  }
  return OPEN_EXISTING;
}

FileAttributes AttributesOf(DWORD attributes, DWORD size_high, DWORD size_low,
                            const FILETIME& last_write) {
  FileAttributes a;
  a.is_directory = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  a.read_only = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
  a.size = a.is_directory ? 0 : (static_cast<uint64_t>(size_high) << 32 | size_low);
  a.last_write = DateTimeFromFileTime(last_write.dwLowDateTime, last_write.dwHighDateTime);
  return a;
}

bool Attributes(const std::string& path, DWORD* out) {
  if (path.empty()) return false;
  *out = GetFileAttributesW(WideFromAnsi(path).c_str());
  return *out != INVALID_FILE_ATTRIBUTES;
}

}  // namespace

Status Win32Env::OpenFile(const std::string& path, AccessMode access, ShareMode share,
                          Disposition disposition, std::unique_ptr<File>* out) {
  if (path.empty()) return Fail(kErrorPathNotFound, "(empty path)");
  // Truncating is writing: such a handle asks for write access even when it reads only.
  const bool writes = access == AccessMode::kReadWrite || disposition == Disposition::kCreateAlways;
  // Windows refuses it too, but not everywhere this code runs (Wine as root): the read-only
  // attribute is checked here first, so it holds for everyone.
  DWORD attributes;
  if (writes && Attributes(path, &attributes) && (attributes & FILE_ATTRIBUTE_READONLY) != 0 &&
      (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    return Fail(kErrorAccessDenied, path);
  }
  const DWORD desired = GENERIC_READ | (writes ? GENERIC_WRITE : 0);
  HANDLE h = CreateFileW(WideFromAnsi(path).c_str(), desired, ShareFlags(share), nullptr,
                         CreationFlags(disposition), FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return LastWin32Error(path);
  *out = std::make_unique<Win32File>(h, path, access);
  return Status::Ok();
}

Status Win32Env::DeleteFile(const std::string& path) {
  DWORD attributes;  // as in OpenFile: read-only holds for everyone
  if (Attributes(path, &attributes) && (attributes & FILE_ATTRIBUTE_READONLY) != 0)
    return Fail(kErrorAccessDenied, path);
  if (!DeleteFileW(WideFromAnsi(path).c_str())) return LastWin32Error(path);
  return Status::Ok();
}

Status Win32Env::MoveFile(const std::string& from, const std::string& to) {
  // Never MOVEFILE_REPLACE_EXISTING: an existing target fails with 183. A file may move to
  // another disk (copied, then deleted); a folder cannot (17).
  if (!MoveFileExW(WideFromAnsi(from).c_str(), WideFromAnsi(to).c_str(),
                   MOVEFILE_COPY_ALLOWED | MOVEFILE_WRITE_THROUGH)) {
    const DWORD err = GetLastError();
    return Win32Error(err == ERROR_ALREADY_EXISTS || err == ERROR_FILE_EXISTS ? to : from,
                      err == ERROR_FILE_EXISTS ? kErrorAlreadyExists : err);
  }
  return Status::Ok();
}

bool Win32Env::FileExists(const std::string& path) {
  DWORD a;
  return Attributes(path, &a);
}

bool Win32Env::FolderExists(const std::string& path) {
  DWORD a;
  return Attributes(path, &a) && (a & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

Status Win32Env::GetAttributes(const std::string& path, FileAttributes* out) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(WideFromAnsi(path).c_str(), GetFileExInfoStandard, &data))
    return LastWin32Error(path);
  *out = AttributesOf(data.dwFileAttributes, data.nFileSizeHigh, data.nFileSizeLow,
                      data.ftLastWriteTime);
  return Status::Ok();
}

Status Win32Env::SetReadOnly(const std::string& path, bool read_only) {
  const std::wstring wide = WideFromAnsi(path);
  DWORD a = GetFileAttributesW(wide.c_str());
  if (a == INVALID_FILE_ATTRIBUTES) return LastWin32Error(path);
  a = read_only ? (a | FILE_ATTRIBUTE_READONLY) : (a & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
  if (a == 0) a = FILE_ATTRIBUTE_NORMAL;
  if (!SetFileAttributesW(wide.c_str(), a)) return LastWin32Error(path);
  return Status::Ok();
}

Status Win32Env::FindFiles(const std::string& pattern, std::vector<DirEntry>* out) {
  out->clear();
  const size_t slash = pattern.find_last_of("/\\");
  const std::string folder = slash == std::string::npos ? "." : pattern.substr(0, slash + 1);
  const std::string mask = slash == std::string::npos ? pattern : pattern.substr(slash + 1);
  // Every name is listed and our own matching picks: the system's matching also tries the
  // short 8.3 names and treats "*.*" and trailing dots in ways of its own.
  const std::wstring query = WideFromAnsi(slash == std::string::npos ? "*" : folder + "*");
  WIN32_FIND_DATAW found;
  HANDLE h = FindFirstFileExW(query.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch,
                              nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD err = GetLastError();
    if (err == ERROR_FILE_NOT_FOUND || err == ERROR_NO_MORE_FILES) return Status::Ok();
    // A missing folder, or a file where the folder should be.
    if (err == ERROR_PATH_NOT_FOUND || err == ERROR_DIRECTORY || err == ERROR_INVALID_NAME)
      return Fail(kErrorPathNotFound, folder);
    return Win32Error(folder, err);
  }
  do {
    std::string name;
    if (!AnsiFromWide(found.cFileName, &name)) continue;  // no single-byte name: unreachable
    if (name == "." || name == ".." || !MatchesWildcard(mask, name)) continue;
    out->push_back(DirEntry{name, AttributesOf(found.dwFileAttributes, found.nFileSizeHigh,
                                               found.nFileSizeLow, found.ftLastWriteTime)});
  } while (FindNextFileW(h, &found));
  const DWORD err = GetLastError();
  FindClose(h);
  if (err != ERROR_NO_MORE_FILES) {
    out->clear();
    return Win32Error(folder, err);
  }
  std::sort(out->begin(), out->end(),
            [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  return Status::Ok();
}

Status Win32Env::CreateFolder(const std::string& path) {
  if (!CreateDirectoryW(WideFromAnsi(path).c_str(), nullptr)) return LastWin32Error(path);
  return Status::Ok();
}

Status Win32Env::DeleteFolder(const std::string& path) {
  if (!RemoveDirectoryW(WideFromAnsi(path).c_str())) return LastWin32Error(path);
  return Status::Ok();
}

// The disk ignores letter case already: a path that does not exist as given has no other
// spelling that exists.
std::string Win32Env::FindCaseInsensitive(const std::string& path) { return path; }

}  // namespace inxbld::platform
