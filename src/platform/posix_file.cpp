/*
 * Implements File over one POSIX descriptor. Reads and writes use pread and pwrite at explicit
 * offsets, loop until the whole request is handled and retry on EINTR; every failure becomes a
 * Status through PosixError with the path as subject. Write, Truncate and LockRange first require
 * a read-write handle. Range locks are tried as open-file-description locks. Only when the file
 * system reports those as unsupported does the File switch, permanently, to the in-process table
 * keyed by device and inode; those entries are released in the destructor before the share claim
 * ends and the descriptor closes.
 */
#include "platform/posix_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/local_range_locks.h"
#include "platform/posix_error.h"

namespace inxbld::platform {

PosixFile::PosixFile(int fd, std::string path, AccessMode access,
                     std::unique_ptr<ShareClaim> claim)
    : fd_(fd), path_(std::move(path)), access_(access), claim_(std::move(claim)) {}

// Order: the in-process ranges are released while this File is still their registered owner, then
// the share claim ends, and close finally drops any descriptor-held locks.
PosixFile::~PosixFile() {
  if (local_locks_) ReleaseLocalRanges(this);
  claim_.reset();
  close(fd_);
}

Status PosixFile::CheckWritable() {
  if (access_ != AccessMode::kReadWrite) return Fail(kErrorAccessDenied, path_);
  return Status::Ok();
}

// End of file is not an error: reading 100 bytes at offset 950 of a 1000-byte file returns OK with
// *read set to 50. On a failure, *read keeps the count of bytes already read.
Status PosixFile::Read(uint64_t offset, size_t n, char* buf, size_t* read) {
  *read = 0;
  while (*read < n) {
    // A short read is continued from the byte where it stopped.
    ssize_t r = pread(fd_, buf + *read, n - *read, static_cast<off_t>(offset + *read));
    if (r < 0) {
      if (errno == EINTR) continue;
      return PosixError(path_, errno);
    }
    if (r == 0) break;
    *read += static_cast<size_t>(r);
  }
  return Status::Ok();
}

Status PosixFile::Write(uint64_t offset, const char* data, size_t n) {
  Status s = CheckWritable();
  if (!s.ok()) return s;
  size_t done = 0;
  while (done < n) {
    ssize_t w = pwrite(fd_, data + done, n - done, static_cast<off_t>(offset + done));
    if (w < 0) {
      if (errno == EINTR) continue;
      return PosixError(path_, errno);
    }
    // A short pwrite is continued at offset plus the bytes already written.
    done += static_cast<size_t>(w);
  }
  return Status::Ok();
}

// The end is taken from fstat and then written with pwrite at that offset, not through O_APPEND,
// so finding the end and writing are two separate steps.
Status PosixFile::Append(const char* data, size_t n) {
  uint64_t size = 0;
  Status s = Size(&size);
  if (!s.ok()) return s;
  return Write(size, data, n);
}

Status PosixFile::Sync() {
  // An EINVAL from fsync, given for descriptors that cannot be synced, is treated as success.
  if (fsync(fd_) != 0 && errno != EINVAL) return PosixError(path_, errno);
  return Status::Ok();
}

Status PosixFile::Size(uint64_t* size) {
  struct stat st;
  if (fstat(fd_, &st) != 0) return PosixError(path_, errno);
  *size = static_cast<uint64_t>(st.st_size);
  return Status::Ok();
}

Status PosixFile::Truncate(uint64_t size) {
  Status s = CheckWritable();
  if (!s.ok()) return s;
  // ftruncate is retried while interrupted; any other errno is returned as its mapped error.
  while (ftruncate(fd_, static_cast<off_t>(size)) != 0) {
    if (errno != EINTR) return PosixError(path_, errno);
  }
  return Status::Ok();
}

Status PosixFile::CheckLockRange(uint64_t offset, uint64_t length) {
  // Rejects empty ranges and ranges that reach kReservedLockBase. The end test uses subtraction so
  // offset plus length cannot overflow: with offset at base minus 10, length 10 passes and length
  // 11 fails.
  if (length == 0 || offset >= kReservedLockBase || length > kReservedLockBase - offset)
    return Fail(kErrorInvalidParameter, path_);
  return Status::Ok();
}

namespace {

// Sets (or clears, with F_UNLCK) an open-file-description lock; 0 or the errno.
int SetOfdLock(int fd, short type, uint64_t offset, uint64_t length, bool wait) {
  struct flock fl = {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = static_cast<off_t>(offset);
  fl.l_len = static_cast<off_t>(length);
  fl.l_pid = 0;  // required by F_OFD_*
  for (;;) {
    // F_OFD_SETLKW blocks until the range is free; F_OFD_SETLK fails at once with EAGAIN or EACCES
    // when another holder has it.
    if (fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl) == 0) return 0;
    if (errno != EINTR) return errno;
  }
}

}  // namespace

Status PosixFile::LockRange(uint64_t offset, uint64_t length, bool wait) {
  Status s = CheckLockRange(offset, length);
  if (s.ok()) s = CheckWritable();
  if (!s.ok()) return s;
  const int err = SetOfdLock(fd_, F_WRLCK, offset, length, wait);
  if (err == 0) return Status::Ok();
  // Either errno means another descriptor holds an overlapping lock.
  if (err == EAGAIN || err == EACCES) return Fail(kErrorLockViolation, path_);
  if (!RecordLocksUnsupported(err)) return PosixError(path_, err);
  // No record locks here: at least the Files of this process exclude each other.
  if (!local_locks_) {
    // The file's identity is recorded once, at the first fallback, and reused by every later lock
    // and unlock.
    struct stat st;
    if (fstat(fd_, &st) != 0) return PosixError(path_, errno);
    dev_ = st.st_dev;
    ino_ = st.st_ino;
    local_locks_ = true;
  }
  if (!LockLocalRange(dev_, ino_, this, offset, length, wait))
    return Fail(kErrorLockViolation, path_);
  return Status::Ok();
}

Status PosixFile::UnlockRange(uint64_t offset, uint64_t length) {
  Status s = CheckLockRange(offset, length);
  if (!s.ok()) return s;
  // The in-process entry is cleared first, and the descriptor unlock is still attempted, because a
  // range may have been locked either way.
  if (local_locks_) UnlockLocalRange(dev_, ino_, this, offset, length);
  const int err = SetOfdLock(fd_, F_UNLCK, offset, length, false);
  // While the fallback is active, an unsupported-lock error from the unlock is expected and
  // ignored.
  if (err == 0 || (local_locks_ && RecordLocksUnsupported(err))) return Status::Ok();
  return PosixError(path_, err);
}

}  // namespace inxbld::platform
