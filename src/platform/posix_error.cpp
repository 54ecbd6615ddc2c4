/*
 * Converts errno values into the Windows error numbers the platform layer reports, and wraps a
 * converted number together with a subject in a failing Status.
 */
#include "platform/posix_error.h"

#include <cerrno>

#include "platform/env.h"

namespace inxbld::platform {

// Several errno values share one result: ENOSPC, EDQUOT and EFBIG all report a full disk. Every
// errno not listed, EINTR included, becomes kErrorInvalidParameter.
uint32_t WindowsErrorFromErrno(int err) {
  switch (err) {
    case 0:
      return kErrorSuccess;
    case ENOENT:
      return kErrorFileNotFound;
    case ENOTDIR:
    case ELOOP:
      return kErrorPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
      return kErrorAccessDenied;
    case EROFS:
      return kErrorWriteProtect;
    case EBADF:
      return kErrorInvalidHandle;
    case ENOMEM:
      return kErrorNotEnoughMemory;
    case EBUSY:
    case ETXTBSY:
      return kErrorSharingViolation;
    // EAGAIN is reported as a lock conflict, because a refused non-blocking range lock returns it.
    case EAGAIN:
      return kErrorLockViolation;
    case EEXIST:
      return kErrorAlreadyExists;
    case ENOTEMPTY:
      return kErrorDirNotEmpty;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kErrorDiskFull;
    case ENAMETOOLONG:
      return kErrorInvalidName;
    case EXDEV:
      return kErrorNotSameDevice;
    case ECONNREFUSED:
      return kErrorConnectionRefused;
    default:
      return kErrorInvalidParameter;
  }
}

// PosixFile passes its path as the subject, so the failing Status names the file involved.
Status PosixError(const std::string& subject, int err) {
  return Fail(WindowsErrorFromErrno(err), subject);
}

}  // namespace inxbld::platform
