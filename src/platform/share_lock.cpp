#include "platform/share_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <map>
#include <mutex>
#include <utility>

#include "platform/posix_error.h"

namespace inxbld::platform {

namespace {

constexpr off_t kOpenByte = kShareLockBase + 0;
constexpr off_t kDenyWriteByte = kShareLockBase + 1;
constexpr off_t kWriterByte = kShareLockBase + 2;
constexpr off_t kExclusiveByte = kShareLockBase + 3;
constexpr int kGateAttempts = 5000;  // about five seconds of 1 ms retries

// In-process claims on one file.
struct Claims {
  int open = 0, writers = 0, deny_writers = 0, exclusive = 0;
  bool Empty() const { return open == 0; }
};

std::mutex table_mu;
std::map<std::pair<dev_t, ino_t>, Claims>& Table() {
  static auto* table = new std::map<std::pair<dev_t, ino_t>, Claims>();
  return *table;
}

int Fcntl(int fd, int cmd, struct flock* fl) {
  for (;;) {
    if (fcntl(fd, cmd, fl) == 0) return 0;
    if (errno != EINTR) return errno;
  }
}

struct flock Range(short type, off_t at, off_t len) {
  struct flock fl = {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = at;
  fl.l_len = len;
  fl.l_pid = 0;
  return fl;
}

// 0 when a write lock on the byte at could be placed, EAGAIN when another descriptor holds a
// lock there, another errno when locks cannot be used.
int Probe(int fd, off_t at) {
  struct flock fl = Range(F_WRLCK, at, 1);
  const int err = Fcntl(fd, F_OFD_GETLK, &fl);
  if (err != 0) return err;
  return fl.l_type == F_UNLCK ? 0 : EAGAIN;
}

int Hold(int fd, off_t at) {
  struct flock fl = Range(F_RDLCK, at, 1);
  return Fcntl(fd, F_OFD_SETLK, &fl);
}

void DropRecordLocks(int fd) {
  struct flock fl = Range(F_UNLCK, kShareLockBase, 4);
  Fcntl(fd, F_OFD_SETLK, &fl);
}

bool IsConflict(int err) { return err == EAGAIN || err == EACCES; }

// True when the file system takes no record locks (or, like some network file systems, takes
// flock only on descriptors open for writing); the in-process table then stands alone.
bool LocksUnsupported(int err) { return RecordLocksUnsupported(err); }

// Holds flock(LOCK_EX) on fd while alive. The gate is held only for a few system calls, so it
// is retried briefly rather than waited for without limit (where flock is emulated with record
// locks, as on some network file systems, it would otherwise wait for every reader to close).
class Gate {
 public:
  explicit Gate(int fd) : fd_(fd) {
    for (int attempt = 0;; ++attempt) {
      if (flock(fd_, LOCK_EX | LOCK_NB) == 0) {
        err_ = 0;
        return;
      }
      err_ = errno;
      if (err_ == EINTR) continue;
      if (err_ != EWOULDBLOCK || attempt >= kGateAttempts) return;
      struct timespec pause = {0, 1000000};
      nanosleep(&pause, nullptr);
    }
  }
  ~Gate() {
    if (err_ == 0) flock(fd_, LOCK_UN);
  }
  int error() const { return err_; }

 private:
  int fd_;
  int err_ = 0;
};

bool TableAdmits(const Claims& c, AccessMode access, ShareMode share) {
  if (c.exclusive > 0) return false;
  if (share == ShareMode::kExclusive) return c.open == 0;
  if (access == AccessMode::kReadWrite && c.deny_writers > 0) return false;
  if (share == ShareMode::kDenyWrite && c.writers > 0) return false;
  return true;
}

void Count(Claims* c, AccessMode access, ShareMode share, int delta) {
  c->open += delta;
  if (access == AccessMode::kReadWrite) c->writers += delta;
  if (share != ShareMode::kShared) c->deny_writers += delta;
  if (share == ShareMode::kExclusive) c->exclusive += delta;
}

// Probes and takes the record locks for a claim; the gate is held by the caller. Returns 0,
// EAGAIN on conflict, or another errno when locks cannot be used.
int TakeRecordLocks(int fd, AccessMode access, ShareMode share) {
  const bool writes = access == AccessMode::kReadWrite;
  int err = Probe(fd, kExclusiveByte);
  if (err == 0 && share == ShareMode::kExclusive) err = Probe(fd, kOpenByte);
  if (err == 0 && writes) err = Probe(fd, kDenyWriteByte);
  if (err == 0 && share == ShareMode::kDenyWrite) err = Probe(fd, kWriterByte);
  if (err != 0) return err;

  err = Hold(fd, kOpenByte);
  if (err == 0 && writes) err = Hold(fd, kWriterByte);
  if (err == 0 && share != ShareMode::kShared) err = Hold(fd, kDenyWriteByte);
  if (err == 0 && share == ShareMode::kExclusive) err = Hold(fd, kExclusiveByte);
  return err;
}

}  // namespace

bool RecordLocksUnsupported(int err) {
  return err == ENOLCK || err == EINVAL || err == EOPNOTSUPP || err == ENOSYS || err == EBADF;
}

ShareClaim::~ShareClaim() {
  DropRecordLocks(fd_);
  std::lock_guard<std::mutex> lock(table_mu);
  auto it = Table().find({dev_, ino_});
  if (it == Table().end()) return;
  Count(&it->second, access_, share_, -1);
  if (it->second.Empty()) Table().erase(it);
}

Status ClaimShare(int fd, const std::string& path, AccessMode access, ShareMode share,
                  std::unique_ptr<ShareClaim>* out) {
  struct stat st;
  if (fstat(fd, &st) != 0) return PosixError(path, errno);
  const std::pair<dev_t, ino_t> key{st.st_dev, st.st_ino};

  // The table first: a conflict inside this process needs no system call.
  std::lock_guard<std::mutex> lock(table_mu);
  Claims& claims = Table()[key];
  if (!TableAdmits(claims, access, share)) {
    if (claims.Empty()) Table().erase(key);
    return Fail(kErrorSharingViolation, path);
  }
  {
    Gate gate(fd);
    if (gate.error() == 0) {
      int err = TakeRecordLocks(fd, access, share);
      if (err != 0) {
        DropRecordLocks(fd);
        if (!LocksUnsupported(err)) {
          if (claims.Empty()) Table().erase(key);
          return IsConflict(err) ? Fail(kErrorSharingViolation, path) : PosixError(path, err);
        }
      }
    } else if (!LocksUnsupported(gate.error())) {
      if (claims.Empty()) Table().erase(key);
      return IsConflict(gate.error()) ? Fail(kErrorSharingViolation, path)
                                      : PosixError(path, gate.error());
    }
  }
  Count(&claims, access, share, +1);
  *out = std::make_unique<ShareClaim>(fd, st.st_dev, st.st_ino, access, share);
  return Status::Ok();
}

Status WithFileUnused(const std::string& path, const std::function<Status()>& action) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return PosixError(path, errno);
  std::lock_guard<std::mutex> lock(table_mu);
  auto it = Table().find({st.st_dev, st.st_ino});
  if (it != Table().end() && !it->second.Empty()) return Fail(kErrorSharingViolation, path);
  if (!S_ISREG(st.st_mode)) return action();

  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return action();
  Status result;
  {
    Gate gate(fd);
    const int err = gate.error() == 0 ? Probe(fd, kOpenByte) : gate.error();
    if (err == 0) {
      result = action();
    } else if (IsConflict(err)) {
      result = Fail(kErrorSharingViolation, path);
    } else if (LocksUnsupported(err)) {
      result = action();
    } else {
      result = PosixError(path, err);
    }
  }
  close(fd);
  return result;
}

}  // namespace inxbld::platform
