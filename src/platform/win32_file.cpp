/*
 * Reads, writes, resizes, flushes and byte-range locks one Windows file handle. Each Read and
 * Write passes its own offset in an OVERLAPPED structure, so no shared file pointer moves and
 * calls on different offsets do not disturb each other. Write, Truncate and LockRange first refuse
 * a handle not opened for read-write. LockRange records each piece it newly locks in held_.
 * UnlockRange releases and forgets recorded pieces, so repeated and nested requests turn into the
 * exact ranges Windows wants.
 */
#include "platform/win32_file.h"

#include "platform/win32_api.h"

#include <algorithm>
#include <limits>

#include "platform/win32_error.h"

namespace inxbld::platform {

namespace {

// Caps each ReadFile and WriteFile at 2^30 bytes, so a size_t count too large for a DWORD is split
// over several calls.
constexpr DWORD kMaxChunk = 1u << 30;

// Splits the offset into 32-bit halves: 0x100000010 gives Offset 0x10 and OffsetHigh 1.
OVERLAPPED At(uint64_t offset) {
  OVERLAPPED o = {};
  o.Offset = static_cast<DWORD>(offset);
  o.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return o;
}

}  // namespace

Win32File::Win32File(void* handle, std::string path, AccessMode access)
    : handle_(handle), path_(std::move(path)), access_(access) {}

Win32File::~Win32File() { CloseHandle(handle_); }  // ends every lock and the share claim

Status Win32File::CheckWritable() {
  // Any access mode other than kReadWrite is refused before Windows is asked.
  if (access_ != AccessMode::kReadWrite) return Fail(kErrorAccessDenied, path_);
  return Status::Ok();
}

Status Win32File::Read(uint64_t offset, size_t n, char* buf, size_t* read) {
  *read = 0;
  // Reading stops early at end of file, seen either as ERROR_HANDLE_EOF or as zero bytes. The
  // status is still Ok: asking for 100 bytes at offset 90 of a 120-byte file sets *read to 30.
  while (*read < n) {
    const DWORD want = static_cast<DWORD>(std::min<size_t>(n - *read, kMaxChunk));
    OVERLAPPED o = At(offset + *read);
    DWORD got = 0;
    if (!ReadFile(handle_, buf + *read, want, &got, &o)) {
      const DWORD err = GetLastError();
      if (err == ERROR_HANDLE_EOF) break;
      return Win32Error(path_, err);
    }
    if (got == 0) break;
    *read += got;
  }
  return Status::Ok();
}

Status Win32File::Write(uint64_t offset, const char* data, size_t n) {
  Status s = CheckWritable();
  if (!s.ok()) return s;
  size_t done = 0;
  while (done < n) {
    const DWORD want = static_cast<DWORD>(std::min<size_t>(n - done, kMaxChunk));
    OVERLAPPED o = At(offset + done);
    DWORD wrote = 0;
    // A short write leaves done below n, and the loop resumes at offset + done.
    if (!WriteFile(handle_, data + done, want, &wrote, &o)) return LastWin32Error(path_);
    done += wrote;
  }
  return Status::Ok();
}

// The data goes where the file ended when Size was read: a 120-byte file receives it at offset
// 120.
Status Win32File::Append(const char* data, size_t n) {
  uint64_t size = 0;
  Status s = Size(&size);
  if (!s.ok()) return s;
  return Write(size, data, n);
}

Status Win32File::Sync() {
  // A handle that cannot write has nothing of its own to flush (and Windows refuses it).
  if (access_ != AccessMode::kReadWrite) return Status::Ok();
  if (!FlushFileBuffers(handle_)) return LastWin32Error(path_);
  return Status::Ok();
}

Status Win32File::Size(uint64_t* size) {
  LARGE_INTEGER li;
  if (!GetFileSizeEx(handle_, &li)) return LastWin32Error(path_);
  *size = static_cast<uint64_t>(li.QuadPart);
  return Status::Ok();
}

// A size past the current end lengthens the file; a smaller one cuts it.
Status Win32File::Truncate(uint64_t size) {
  Status s = CheckWritable();
  if (!s.ok()) return s;
  FILE_END_OF_FILE_INFO info = {};
  info.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
  if (!SetFileInformationByHandle(handle_, FileEndOfFileInfo, &info, sizeof info))
    return LastWin32Error(path_);
  return Status::Ok();
}

Status Win32File::CheckLockRange(uint64_t offset, uint64_t length) {
  // Rejects empty ranges and ranges reaching kReservedLockBase or beyond. The subtraction form
  // avoids overflow: offset 10 with length UINT64_MAX fails because the length exceeds
  // kReservedLockBase - 10.
  if (length == 0 || offset >= kReservedLockBase || length > kReservedLockBase - offset)
    return Fail(kErrorInvalidParameter, path_);
  return Status::Ok();
}

Status Win32File::LockRange(uint64_t offset, uint64_t length, bool wait) {
  Status s = CheckLockRange(offset, length);
  if (s.ok()) s = CheckWritable();
  if (!s.ok()) return s;
  // The parts of [offset, end) that this handle does not hold yet, in order.
  std::vector<Range> sorted = held_;
  std::sort(sorted.begin(), sorted.end(),
            [](const Range& a, const Range& b) { return a.offset < b.offset; });
  std::vector<Range> gaps;
  uint64_t at = offset;
  const uint64_t end = offset + length;
  // With held [0,10) and [20,30) and a request for [5,25), the first range moves at to 10, and the
  // second adds gap [10,20) and moves at to 30. Since at >= end, no tail is added, and only
  // [10,20) is locked.
  for (const Range& r : sorted) {
    const uint64_t r_end = r.offset + r.length;
    if (r_end <= at || r.offset >= end) continue;
    if (r.offset > at) gaps.push_back({at, r.offset - at});
    at = std::max(at, r_end);
  }
  if (at < end) gaps.push_back({at, end - at});

  // Without waiting, a conflicting lock fails at once instead of blocking.
  const DWORD flags = LOCKFILE_EXCLUSIVE_LOCK | (wait ? 0 : LOCKFILE_FAIL_IMMEDIATELY);
  for (size_t i = 0; i < gaps.size(); ++i) {
    OVERLAPPED o = At(gaps[i].offset);
    const DWORD low = static_cast<DWORD>(gaps[i].length);
    const DWORD high = static_cast<DWORD>(gaps[i].length >> 32);
    if (!LockFileEx(handle_, flags, 0, low, high, &o)) {
      const DWORD err = GetLastError();
      for (size_t k = 0; k < i; ++k) {  // all or nothing
        OVERLAPPED u = At(gaps[k].offset);
        UnlockFileEx(handle_, 0, static_cast<DWORD>(gaps[k].length),
                     static_cast<DWORD>(gaps[k].length >> 32), &u);
      }
      // A lock that cannot be granted at once may come back as ERROR_IO_PENDING; it is reported as
      // kErrorLockViolation.
      return Win32Error(path_, err == ERROR_IO_PENDING ? kErrorLockViolation : err);
    }
  }
  // Only the newly locked gaps are recorded, so held_ stays non-overlapping and each entry matches
  // one LockFileEx call, as UnlockFileEx needs.
  held_.insert(held_.end(), gaps.begin(), gaps.end());
  return Status::Ok();
}

Status Win32File::UnlockRange(uint64_t offset, uint64_t length) {
  Status s = CheckLockRange(offset, length);
  if (!s.ok()) return s;
  const uint64_t end = offset + length;
  Status result = Status::Ok();
  for (auto it = held_.begin(); it != held_.end();) {
    // Only entries wholly inside [offset, end) are released, so held [0,10) survives an unlock of
    // [5,20). An entry is forgotten even if UnlockFileEx fails, and the first failure is returned.
    if (it->offset >= offset && it->offset + it->length <= end) {
      OVERLAPPED o = At(it->offset);
      if (!UnlockFileEx(handle_, 0, static_cast<DWORD>(it->length),
                        static_cast<DWORD>(it->length >> 32), &o) && result.ok()) {
        result = LastWin32Error(path_);
      }
      it = held_.erase(it);
    } else {
      ++it;
    }
  }
  return result;
}

}  // namespace inxbld::platform
