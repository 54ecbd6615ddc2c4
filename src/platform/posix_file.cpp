#include "platform/posix_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/posix_error.h"

namespace inxbld::platform {

PosixFile::PosixFile(int fd, std::string path, AccessMode access,
                     std::unique_ptr<ShareClaim> claim)
    : fd_(fd), path_(std::move(path)), access_(access), claim_(std::move(claim)) {}

PosixFile::~PosixFile() {
  claim_.reset();
  close(fd_);
}

Status PosixFile::CheckWritable() {
  if (access_ != AccessMode::kReadWrite) return Fail(kErrorAccessDenied, path_);
  return Status::Ok();
}

Status PosixFile::Read(uint64_t offset, size_t n, char* buf, size_t* read) {
  *read = 0;
  while (*read < n) {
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
    done += static_cast<size_t>(w);
  }
  return Status::Ok();
}

Status PosixFile::Append(const char* data, size_t n) {
  uint64_t size = 0;
  Status s = Size(&size);
  if (!s.ok()) return s;
  return Write(size, data, n);
}

Status PosixFile::Sync() {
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
  while (ftruncate(fd_, static_cast<off_t>(size)) != 0) {
    if (errno != EINTR) return PosixError(path_, errno);
  }
  return Status::Ok();
}

}  // namespace inxbld::platform
