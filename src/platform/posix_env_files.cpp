// PosixEnv: files, attributes, directory search, folders and case-insensitive name lookup.
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/date_time_conv.h"
#include "platform/posix_env.h"
#include "platform/posix_error.h"
#include "platform/posix_file.h"
#include "platform/share_lock.h"
#include "platform/wildcard.h"

namespace inxbld::platform {

namespace {

// Returns the folder part of path: "a/b/c" gives "a/b", "/c" gives "/", and a bare name "c" gives
// "." for the current folder.
std::string ParentOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// stat follows symbolic links, so a link to a folder counts as a folder. A failed stat of any kind
// counts as not a folder.
bool IsFolder(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Like PosixError, but a missing file whose folder is missing too is kErrorPathNotFound.
Status PathError(const std::string& path, int err) {
  // Example: opening "missing/x.dat" where "missing" does not exist gives ENOENT, ParentOf yields
  // "missing", which is not a folder, so the result is path-not-found rather than file-not-found.
  if (err == ENOENT && !IsFolder(ParentOf(path))) return Fail(kErrorPathNotFound, path);
  return PosixError(path, err);
}

// Only the owner write bit decides: mode 0444 and 0466 are read-only, 0644 is not. The group and
// other bits play no part.
bool IsReadOnlyMode(mode_t mode) { return (mode & S_IWUSR) == 0; }

// A folder always reports size 0, whatever st_size holds. The modification time keeps its
// nanoseconds when it becomes a local date and time.
FileAttributes AttributesOf(const struct stat& st) {
  FileAttributes a;
  a.is_directory = S_ISDIR(st.st_mode);
  a.read_only = IsReadOnlyMode(st.st_mode);
  a.size = a.is_directory ? 0 : static_cast<uint64_t>(st.st_size);
  a.last_write = LocalDateTime(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
  return a;
}

// One attempt at OpenFile. *raced is set when path stopped naming the opened file before the
// claim was made (deleted or replaced meanwhile); the caller then tries again.
Status OpenOnce(const std::string& path, AccessMode access, ShareMode share,
                Disposition disposition, std::unique_ptr<File>* out, bool* raced) {
  *raced = false;
  // kCreateAlways truncates an existing file, so it counts as writing even under read-only access.
  // That sends it through the read-only check and opens the descriptor O_RDWR.
  const bool truncate = disposition == Disposition::kCreateAlways;
  const bool writes = access == AccessMode::kReadWrite || truncate;

  struct stat before;
  // The checks before open give errors open alone would not give: a folder is access-denied,
  // kCreateNew on an existing file is file-exists, and a read-only file refuses writers even for
  // root. A missing file skips them and goes on to open.
  if (stat(path.c_str(), &before) == 0) {
    if (S_ISDIR(before.st_mode)) return Fail(kErrorAccessDenied, path);
    if (disposition == Disposition::kCreateNew) return Fail(kErrorFileExists, path);
    // Root ignores permission bits; the read-only attribute must hold for everyone.
    if (writes && IsReadOnlyMode(before.st_mode)) return Fail(kErrorAccessDenied, path);
  }

  // O_CLOEXEC keeps the descriptor out of programs started by exec. The 0666 mode below applies
  // only on creation and is reduced by the umask.
  int flags = (writes ? O_RDWR : O_RDONLY) | O_CLOEXEC;
  // kOpenExisting has no O_CREAT, so a missing file fails with ENOENT. O_EXCL makes kCreateNew
  // fail even for a file created after the stat above. Truncation for kCreateAlways happens later,
  // not through O_TRUNC.
  switch (disposition) {
    case Disposition::kOpenExisting:
      break;
    case Disposition::kCreateNew:
      flags |= O_CREAT | O_EXCL;
      break;
    case Disposition::kCreateAlways:
    case Disposition::kOpenAlways:
      flags |= O_CREAT;
      break;
  }
  int fd;
  // The open is repeated while a signal interrupts it.
  do {
    fd = open(path.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    // EEXIST can come only from O_EXCL, that is, kCreateNew losing to another creator.
    if (errno == EEXIST) return Fail(kErrorFileExists, path);
    return PathError(path, errno);
  }

  // Truncating is writing: a handle that truncates claims write access even when it reads only.
  std::unique_ptr<ShareClaim> claim;
  // The share claim is made before any truncation, so an open refused for a sharing conflict
  // leaves the existing contents intact.
  Status s = ClaimShare(fd, path, writes ? AccessMode::kReadWrite : access, share, &claim);
  if (!s.ok()) {
    close(fd);
    return s;
  }
  // The device and inode of the descriptor are compared with what path names now. A mismatch means
  // the file was deleted or renamed over between open and claim, so the claim would not cover the
  // file the path names. The claim is released before the descriptor closes.
  struct stat opened, now;
  if (fstat(fd, &opened) != 0 || stat(path.c_str(), &now) != 0 || opened.st_dev != now.st_dev ||
      opened.st_ino != now.st_ino) {
    claim.reset();
    close(fd);
    *raced = true;
    return Status::Error(kErrorFileNotFound, path);  // the caller tries again
  }
  // Truncation comes only after both the claim and the identity check have passed. ftruncate is
  // repeated while interrupted.
  if (truncate) {
    int rc;
    while ((rc = ftruncate(fd, 0)) != 0 && errno == EINTR) {
    }
    if (rc != 0) {
      // errno is saved first because resetting the claim and closing can overwrite it.
      const int err = errno;
      claim.reset();
      close(fd);
      return PosixError(path, err);
    }
  }
  *out = std::make_unique<PosixFile>(fd, path, access, std::move(claim));
  // The PosixFile owns the descriptor and the claim. It gets the requested access, not the widened
  // one used for the claim.
  return Status::Ok();
}

// Renames without replacing an existing target.
int RenameNoReplace(const std::string& from, const std::string& to) {
  // With RENAME_NOREPLACE an existing target fails atomically with EEXIST. EINVAL or ENOSYS mean
  // the file system or kernel lacks the flag. Any other error, EXDEV included, goes back to the
  // caller as it is.
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // The file system cannot rename exclusively: a hard link refuses an existing target.
  struct stat st;
  // For a non-folder, link fails with EEXIST when the target exists, and with EXDEV across file
  // systems. After the link succeeds, unlinking the old name completes the move.
  if (lstat(from.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) {
    if (link(from.c_str(), to.c_str()) != 0) return errno;
    if (unlink(from.c_str()) != 0) return errno;
    return 0;
  }
  // Folders cannot be hard-linked, so for them an existing target is checked with lstat before a
  // plain rename.
  if (lstat(to.c_str(), &st) == 0) return EEXIST;
  return rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

// Moves a regular file to another file system: copies it to a new file (refusing an existing
// target), makes the copy durable, then removes the original. On failure the partial copy is
// removed and the original stays. Returns 0 or the errno.
int CopyThenDelete(const std::string& from, const std::string& to) {
  const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return errno;
  struct stat st;
  // Only a regular file is copied. Anything else reports EXDEV, which MoveFile turns into
  // not-same-device.
  int err = fstat(in, &st) != 0 ? errno : (S_ISREG(st.st_mode) ? 0 : EXDEV);
  if (err != 0) {
    close(in);
    return err;
  }
  // O_EXCL refuses an existing target with EEXIST. The copy gets the original's permission and
  // special bits, reduced by the umask.
  const int out = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 07777);
  if (out < 0) {
    const int err = errno;
    close(in);
    return err;
  }
  // The outer loop stops at end of file (n == 0) or at a read error. The inner loop writes out
  // partial writes and repeats interrupted ones.
  char buf[1 << 16];
  for (;;) {
    const ssize_t n = read(in, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n < 0) err = errno;
      break;
    }
    for (ssize_t done = 0; done < n && err == 0;) {
      const ssize_t w = write(out, buf + done, static_cast<size_t>(n - done));
      if (w < 0 && errno != EINTR) err = errno;
      if (w > 0) done += w;
    }
    if (err != 0) break;
  }
  // The copy is synced before the original is unlinked, so its data is on disk before the only
  // other copy goes. A close error also counts, since close can report a deferred write failure.
  if (err == 0 && fsync(out) != 0) err = errno;
  if (close(out) != 0 && err == 0) err = errno;
  close(in);
  if (err == 0 && unlink(from.c_str()) != 0) err = errno;
  if (err != 0) unlink(to.c_str());
  return err;
}

}  // namespace

Status PosixEnv::OpenFile(const std::string& path, AccessMode access, ShareMode share,
                          Disposition disposition, std::unique_ptr<File>* out) {
  if (path.empty()) return Fail(kErrorPathNotFound, "(empty path)");
  // Up to five attempts while the path keeps changing between open and claim. If the race
  // persists, the result is file-not-found.
  for (int attempt = 0; attempt < 5; ++attempt) {
    bool raced = false;
    Status s = OpenOnce(path, access, share, disposition, out, &raced);
    if (!raced) return s;
  }
  return Fail(kErrorFileNotFound, path);
}

Status PosixEnv::DeleteFile(const std::string& path) {
  struct stat st;
  // lstat is used so that a symbolic link itself is deleted, not its target. A link's own mode
  // bits carry no meaning, so the read-only check skips links. A folder is refused with
  // access-denied.
  if (lstat(path.c_str(), &st) != 0) return PathError(path, errno);
  if (S_ISDIR(st.st_mode)) return Fail(kErrorAccessDenied, path);
  if (!S_ISLNK(st.st_mode) && IsReadOnlyMode(st.st_mode)) return Fail(kErrorAccessDenied, path);
  return WithFileUnused(path, [&] {
    return unlink(path.c_str()) == 0 ? Status::Ok() : PathError(path, errno);
  });
}

Status PosixEnv::MoveFile(const std::string& from, const std::string& to) {
  struct stat st;
  if (lstat(from.c_str(), &st) != 0) return PathError(from, errno);
  // An existing target, even a dangling link, fails early with already-exists. RenameNoReplace
  // still refuses a target that appears after this check.
  if (lstat(to.c_str(), &st) == 0) return Fail(kErrorAlreadyExists, to);
  return WithFileUnused(from, [&] {
    int err = RenameNoReplace(from, to);
    // EXDEV means different file systems, so the file is copied instead. If EXDEV remains after
    // the copy, the source was not a regular file.
    if (err == EXDEV) err = CopyThenDelete(from, to);
    if (err == 0) return Status::Ok();
    if (err == EEXIST) return Fail(kErrorAlreadyExists, to);
    if (err == EXDEV) return Fail(kErrorNotSameDevice, from + " -> " + to);
    // The source was found above, so ENOENT here with no target folder means the destination
    // folder is missing.
    if (err == ENOENT && !IsFolder(ParentOf(to))) return Fail(kErrorPathNotFound, to);
    return PosixError(from, err);
  });
}

Status PosixEnv::ReplaceFile(const std::string& from, const std::string& to) {
  struct stat st;
  if (lstat(from.c_str(), &st) != 0) return PathError(from, errno);
  return WithFileUnused(from, [&] {
    // Unlike MoveFile, rename replaces an existing target in one atomic step. Errors are reported
    // against the target.
    return rename(from.c_str(), to.c_str()) == 0 ? Status::Ok() : PathError(to, errno);
  });
}

bool PosixEnv::FileExists(const std::string& path) {
  struct stat st;
  // stat follows links, so a dangling link reports false. An empty path reports false without a
  // system call.
  return !path.empty() && stat(path.c_str(), &st) == 0;
}

bool PosixEnv::FolderExists(const std::string& path) { return !path.empty() && IsFolder(path); }

Status PosixEnv::GetAttributes(const std::string& path, FileAttributes* out) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return PathError(path, errno);
  *out = AttributesOf(st);
  return Status::Ok();
}

Status PosixEnv::SetReadOnly(const std::string& path, bool read_only) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return PathError(path, errno);
  // & 07777 keeps the permission and special bits and drops the file-type bits chmod does not
  // take.
  mode_t mode = st.st_mode & 07777;
  // Setting read-only clears all three write bits. Clearing it sets only the owner bit, the only
  // bit IsReadOnlyMode reads. Examples: 0664 becomes 0444, and 0444 becomes 0644.
  mode = read_only ? (mode & ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH)) : (mode | S_IWUSR);
  if (chmod(path.c_str(), mode) != 0) return PosixError(path, errno);
  return Status::Ok();
}

Status PosixEnv::FindFiles(const std::string& pattern, std::vector<DirEntry>* out) {
  out->clear();
  const size_t slash = pattern.find_last_of('/');
  const std::string folder =
      slash == std::string::npos ? "." : (slash == 0 ? "/" : pattern.substr(0, slash));
  const std::string mask = slash == std::string::npos ? pattern : pattern.substr(slash + 1);
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) {
    const int err = errno;
    return Fail(err == ENOENT || err == ENOTDIR ? kErrorPathNotFound : WindowsErrorFromErrno(err),
                folder);
  }
  // A separate prefix for "/" avoids "//name".
  const std::string prefix = folder == "/" ? "/" : folder + "/";
  while (struct dirent* e = readdir(dir)) {
    const std::string name = e->d_name;
    if (name == "." || name == ".." || !MatchesWildcard(mask, name)) continue;
    struct stat st;
    const std::string full = prefix + name;
    // stat describes a link's target. A dangling link falls back to lstat and is described as the
    // link itself. An entry removed since readdir is skipped.
    if (stat(full.c_str(), &st) != 0 && lstat(full.c_str(), &st) != 0) continue;
    out->push_back(DirEntry{name, AttributesOf(st)});
  }
  closedir(dir);
  // readdir gives no defined order, so entries are sorted by byte order of their names.
  std::sort(out->begin(), out->end(),
            [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  return Status::Ok();
}

Status PosixEnv::SyncFolder(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return PathError(path, errno);
  // Some file systems cannot sync a folder (EINVAL): their entries need no sync.
  const int err = fsync(fd) != 0 && errno != EINVAL ? errno : 0;
  close(fd);
  return err == 0 ? Status::Ok() : PosixError(path, err);
}

Status PosixEnv::CreateFolder(const std::string& path) {
  // The 0777 mode is reduced by the umask. ENOENT means a parent folder is missing.
  if (mkdir(path.c_str(), 0777) == 0) return Status::Ok();
  const int err = errno;
  if (err == ENOENT) return Fail(kErrorPathNotFound, path);
  return PosixError(path, err);
}

Status PosixEnv::DeleteFolder(const std::string& path) {
  if (rmdir(path.c_str()) == 0) return Status::Ok();
  const int err = errno;
  // Some systems report a non-empty folder as EEXIST rather than ENOTEMPTY, so it is mapped
  // explicitly.
  if (err == EEXIST) return Fail(kErrorDirNotEmpty, path);
  if (err == ENOTDIR) return Fail(kErrorInvalidName, path);
  return PathError(path, err);
}

std::string PosixEnv::FindCaseInsensitive(const std::string& path) {
  struct stat st;
  // A path that already exists as written is returned unchanged; lstat lets a dangling link count.
  // An empty path is also returned unchanged.
  if (path.empty() || lstat(path.c_str(), &st) == 0) return path;
  // Components are resolved left to right. Each keeps its exact spelling when that exists and
  // otherwise takes a case-insensitive match in the folder built so far. Example: "Data/LOG.txt"
  // with "data/log.txt" on disk resolves to "data", then to "data/log.txt".
  std::string result = path[0] == '/' ? "/" : "";
  size_t pos = 0;
  // Using <= lets the last component, which has no slash after it, be handled. Setting pos to end
  // + 1 then takes pos past the size and ends the loop.
  while (pos <= path.size()) {
    size_t end = path.find('/', pos);
    if (end == std::string::npos) end = path.size();
    const std::string part = path.substr(pos, end - pos);
    pos = end + 1;
    // Empty parts from repeated or trailing slashes are dropped.
    if (part.empty()) continue;
    const std::string folder = result.empty() ? "." : result;
    const std::string sep = (result.empty() || result.back() == '/') ? "" : "/";
    std::string exact = result + sep + part;
    // "." and ".." are kept as written, without lookup.
    if (part == "." || part == ".." || lstat(exact.c_str(), &st) == 0) {
      result = exact;
      continue;
    }
    // Several names may differ only in case; take the smallest for a stable answer.
    std::string found;
    if (DIR* dir = opendir(folder.c_str())) {
      while (struct dirent* e = readdir(dir)) {
        const std::string name = e->d_name;
        if (EqualsIgnoringCase(name, part) && (found.empty() || name < found)) found = name;
      }
      closedir(dir);
    }
    // When any component has no match, the original path is returned.
    if (found.empty()) return path;
    result += sep + found;
  }
  return result;
}

}  // namespace inxbld::platform
