/*
 * Maps Windows error numbers to their English message text and keeps the per-thread last error.
 * Fail is the single point that writes both: it stores the code in a thread_local and builds a
 * Status from the subject and the text. ThreadLastError and SetThreadLastError read and write that
 * same variable.
 */
#include "platform/last_error.h"

#include "platform/env.h"

namespace inxbld::platform {

namespace {
// Each thread starts at kErrorSuccess and sees only its own writes.
thread_local uint32_t last_error = kErrorSuccess;
}  // namespace

// Codes without a case get generic text: 1000 gives "Error 1000.".
std::string WindowsErrorText(uint32_t code) {
  switch (code) {
    case kErrorSuccess:
      return "The operation completed successfully.";
    case kErrorFileNotFound:
      return "The system cannot find the file specified.";
    case kErrorPathNotFound:
      return "The system cannot find the path specified.";
    case kErrorAccessDenied:
      return "Access is denied.";
    case kErrorInvalidHandle:
      return "The handle is invalid.";
    case kErrorNotEnoughMemory:
      return "Not enough memory resources are available to process this command.";
    case kErrorWriteProtect:
      return "The media is write protected.";
    case kErrorNotSameDevice:
      return "The system cannot move the file to a different disk drive.";
    case kErrorNoMoreFiles:
      return "There are no more files.";
    case kErrorSharingViolation:
      return "The process cannot access the file because it is being used by another process.";
    case kErrorLockViolation:
      return "The process cannot access the file because another process has locked a "
             "portion of the file.";
    case kErrorHandleEof:
      return "Reached the end of the file.";
    case kErrorFileExists:
      return "The file exists.";
    case kErrorInvalidParameter:
      return "The parameter is incorrect.";
    case kErrorDiskFull:
      return "There is not enough space on the disk.";
    case kErrorInvalidName:
      return "The filename, directory name, or volume label syntax is incorrect.";
    case kErrorModNotFound:
      return "The specified module could not be found.";
    case kErrorProcNotFound:
      return "The specified procedure could not be found.";
    case kErrorDirNotEmpty:
      return "The directory is not empty.";
    case kErrorAlreadyExists:
      return "Cannot create a file when that file already exists.";
    case kErrorConnectionRefused:
      return "The remote computer refused the network connection.";
    default:
      return "Error " + std::to_string(code) + ".";
  }
}

// Fail(kErrorFileNotFound, "a.db") sets this thread's last error to 2 and returns "a.db: The
// system cannot find the file specified.".
Status Fail(uint32_t code, const std::string& subject) {
  last_error = code;
  return Status::Error(code, subject + ": " + WindowsErrorText(code));
}

uint32_t ThreadLastError() { return last_error; }
// Stores any code as given, success included; nothing checks it.
void SetThreadLastError(uint32_t code) { last_error = code; }

}  // namespace inxbld::platform
