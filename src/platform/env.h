// The operating-system seam. Every call the product makes to the operating system goes through
// an Env: files with Windows-like share modes, attributes, directory search, folders, module and
// version information, shared libraries, threads, clock and pauses, locale formats, user and
// computer names, random numbers and loopback sockets.
//
// Code above src/platform receives an Env (usually by reference, from its owner) and never
// calls the OS itself. PosixEnv (posix_env.h) is the real implementation; EnvWrapper
// (env_wrapper.h) forwards every call so that a test fake overrides only what it cares about.
//
// Windows rules that the product relies on hold for every implementation:
//  * A file opened with ShareMode::kExclusive cannot be opened again by anyone (this process or
//    another) until closed; kDenyWrite admits further read-only opens only; kShared admits all
//    opens that are themselves compatible. A refused open fails with kErrorSharingViolation.
//  * A file that anyone holds open refuses DeleteFile and MoveFile (kErrorSharingViolation).
//  * A read-only file (owner write bit off) refuses DeleteFile (kErrorAccessDenied) until the
//    attribute is cleared, and refuses opens for writing.
//  * Database file names are found regardless of letter case: FindCaseInsensitive.
//
// Errors: every failing call returns a non-ok Status naming the file and sets the calling
// thread's last error code (LastError), as Windows does. Successful calls leave it unchanged.
//
// Thread safety: all methods may be called from any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/status.h"

namespace inxbld::platform {

// Windows error numbers kept as the last error code.
inline constexpr uint32_t kErrorSuccess = 0;
inline constexpr uint32_t kErrorFileNotFound = 2;
inline constexpr uint32_t kErrorPathNotFound = 3;
inline constexpr uint32_t kErrorAccessDenied = 5;
inline constexpr uint32_t kErrorInvalidHandle = 6;
inline constexpr uint32_t kErrorNotEnoughMemory = 8;
inline constexpr uint32_t kErrorWriteProtect = 19;
inline constexpr uint32_t kErrorCrc = 23;  // data read back failed its check (damaged)
inline constexpr uint32_t kErrorSharingViolation = 32;
inline constexpr uint32_t kErrorLockViolation = 33;
inline constexpr uint32_t kErrorHandleEof = 38;
inline constexpr uint32_t kErrorFileExists = 80;
inline constexpr uint32_t kErrorInvalidParameter = 87;
inline constexpr uint32_t kErrorDiskFull = 112;
inline constexpr uint32_t kErrorInvalidName = 123;
inline constexpr uint32_t kErrorModNotFound = 126;
inline constexpr uint32_t kErrorProcNotFound = 127;
inline constexpr uint32_t kErrorDirNotEmpty = 145;
inline constexpr uint32_t kErrorAlreadyExists = 183;
inline constexpr uint32_t kErrorNoMoreFiles = 18;
inline constexpr uint32_t kErrorNotSameDevice = 17;  // a folder cannot move to another disk
inline constexpr uint32_t kErrorConnectionRefused = 1225;  // nobody listens on the port

// Who else may open a file while this handle is open.
enum class ShareMode {
  kExclusive,  // nobody else
  kDenyWrite,  // others may open for reading only
  kShared,     // others may open for reading and writing
};

enum class AccessMode { kRead, kReadWrite };

enum class Disposition {
  kOpenExisting,  // fails with kErrorFileNotFound when missing
  kCreateNew,     // fails with kErrorFileExists when present
  kCreateAlways,  // creates or truncates
  kOpenAlways,    // opens, or creates when missing
};

// Lock offsets at and above this are reserved for the share modes (see LockRange).
inline constexpr uint64_t kReservedLockBase = 0x7fff'ffff'0000'0000;

// An open file. Closing happens in the destructor; the share-mode claim ends with it.
// Offsets are absolute; there is no file position except for Append.
class File {
 public:
  virtual ~File() = default;
  // Reads up to n bytes at offset into buf; *read is the count read (less at end of file).
  virtual Status Read(uint64_t offset, size_t n, char* buf, size_t* read) = 0;
  // Writes all n bytes at offset, extending the file when needed.
  virtual Status Write(uint64_t offset, const char* data, size_t n) = 0;
  // Writes at the current end of the file.
  virtual Status Append(const char* data, size_t n) = 0;
  // Makes everything written durable.
  virtual Status Sync() = 0;
  virtual Status Size(uint64_t* size) = 0;
  virtual Status Truncate(uint64_t size) = 0;
  virtual const std::string& Path() const = 0;

  // Byte-range write locks between handles: a range locked through one File cannot be locked
  // through any other File of the same file, in this process or another, until unlocked or
  // until the holding File closes. Locks are advisory (reads and writes ignore them), so they
  // are meant for ranges far beyond any data; offsets from kReservedLockBase upward belong to
  // the share modes and are refused (kErrorInvalidParameter), as is a zero length. The file
  // must be open for writing (else kErrorAccessDenied). wait: block until the range is free;
  // otherwise a held range fails at once with kErrorLockViolation. Locking a range this File
  // already holds succeeds; a File cannot lock against itself.
  // The defaults suit files no other handle can reach (in-memory fakes): nothing to exclude.
  virtual Status LockRange(uint64_t offset, uint64_t length, bool wait) {
    (void)offset, (void)length, (void)wait;
    return Status::Ok();
  }
  // Releases a range locked through this File; unlocking what is not held succeeds.
  virtual Status UnlockRange(uint64_t offset, uint64_t length) {
    (void)offset, (void)length;
    return Status::Ok();
  }
};


// Date-time as Windows and the product count it: days since 30 December 1899, local time,
// the fraction being the time of day.
using DateTime = double;

struct FileAttributes {
  bool is_directory = false;
  bool read_only = false;
  uint64_t size = 0;
  DateTime last_write = 0;
};

struct DirEntry {
  std::string name;  // file name without folder
  FileAttributes attributes;
};

// A file's version record (Windows: the fixed part of the version resource). All zero when the
// file has none.
struct VersionNumbers {
  uint32_t major = 0, minor = 0, release = 0, build = 0;
  bool IsEmpty() const { return major == 0 && minor == 0 && release == 0 && build == 0; }
};

// A loaded shared library; unloaded in the destructor.
class SharedLibrary {
 public:
  virtual ~SharedLibrary() = default;
  // The address of an exported function, or nullptr (last error kErrorProcNotFound).
  virtual void* Symbol(const std::string& name) = 0;
};

// The user's regional formats as Windows-style patterns (for example "dd/MM/yyyy", "HH:mm:ss").
struct LocaleFormats {
  std::string long_date, short_date, long_time, short_time;
  std::string am, pm;
  std::string date_separator, time_separator, thousands_separator, decimal_separator;
};

struct OsVersion {
  uint32_t platform_id = 0, major = 0, minor = 0, build = 0;
  std::string service_pack;
};

// A connected TCP stream on loopback.
class Socket {
 public:
  virtual ~Socket() = default;
  // Sends all n bytes or fails.
  virtual Status SendAll(const char* data, size_t n) = 0;
  // Receives exactly n bytes; fails on end of stream (kErrorHandleEof) or error.
  virtual Status ReceiveAll(char* buf, size_t n) = 0;
  // Ends both directions; a blocked ReceiveAll on another thread returns with an error.
  virtual void Shutdown() = 0;
};

class Listener {
 public:
  virtual ~Listener() = default;
  virtual uint16_t Port() const = 0;
  // Waits for the next connection. Fails once Close has been called.
  virtual Status Accept(std::unique_ptr<Socket>* out) = 0;
  virtual void Close() = 0;
};

class Thread {
 public:
  virtual ~Thread() = default;  // joins
  virtual void Join() = 0;
};

class Env {
 public:
  virtual ~Env() = default;

  // The process's default Env (a PosixEnv on POSIX). Never destroyed.
  static Env* Default();

  // --- files -------------------------------------------------------------------------------
  virtual Status OpenFile(const std::string& path, AccessMode access, ShareMode share,
                          Disposition disposition, std::unique_ptr<File>* out) = 0;
  virtual Status DeleteFile(const std::string& path) = 0;
  // Moves or renames; fails with kErrorAlreadyExists when the target exists.
  virtual Status MoveFile(const std::string& from, const std::string& to) = 0;
  // Renames a file onto to in one step, replacing a file already there: a reader of to sees
  // the old file or the new one, never a mix or none. Both must be in one folder.
  virtual Status ReplaceFile(const std::string& from, const std::string& to) = 0;
  virtual bool FileExists(const std::string& path) = 0;    // a file or a folder
  virtual bool FolderExists(const std::string& path) = 0;  // a folder only
  virtual Status GetAttributes(const std::string& path, FileAttributes* out) = 0;
  virtual Status SetReadOnly(const std::string& path, bool read_only) = 0;
  // Entries of the folder part of pattern whose names match its last part; "*" and "?" are
  // wildcards matched without regard to letter case. "." and ".." are never listed.
  virtual Status FindFiles(const std::string& pattern, std::vector<DirEntry>* out) = 0;
  // Makes the folder's entries durable: the files created, renamed or deleted in it so far
  // are there (or gone) after a power loss too. File::Sync makes a file's bytes durable, not
  // its name; a change that relies on a new, renamed or removed file surviving syncs the
  // folder as well. Errors name the folder (a missing one fails as a missing file does).
  virtual Status SyncFolder(const std::string& path) = 0;
  // Creates one folder; its parent must exist.
  virtual Status CreateFolder(const std::string& path) = 0;
  virtual Status DeleteFolder(const std::string& path) = 0;
  // path itself when it exists; otherwise the existing path whose components equal path's
  // without regard to letter case; otherwise path unchanged.
  virtual std::string FindCaseInsensitive(const std::string& path) = 0;
  // Full path of the running module: the shared library when the calling code lives in one,
  // else the executable.
  virtual std::string ModuleFileName() = 0;
  virtual std::string ExecutableFileName() = 0;
  // The version record of a file; empty numbers when it has none or cannot be read.
  virtual VersionNumbers GetFileVersion(const std::string& path) = 0;
  virtual Status LoadLibrary(const std::string& path, std::unique_ptr<SharedLibrary>* out) = 0;
  virtual char PathSeparator() const = 0;

  // --- last error (per thread) ---------------------------------------------------------------
  virtual uint32_t LastError() = 0;
  virtual void SetLastError(uint32_t code) = 0;

  // --- threads -----------------------------------------------------------------------------
  virtual uint32_t CurrentThreadId() = 0;
  // The id of the thread that first used the Env (the process's main thread).
  virtual uint32_t MainThreadId() = 0;
  virtual std::unique_ptr<Thread> StartThread(std::function<void()> body) = 0;

  // --- clock and pauses --------------------------------------------------------------------
  virtual DateTime Now() = 0;            // local time
  virtual uint32_t TickCount() = 0;      // milliseconds since boot, wrapping at 2^32
  virtual void SleepMs(uint32_t ms) = 0;

  // --- system ------------------------------------------------------------------------------
  virtual LocaleFormats GetLocaleFormats() = 0;
  virtual OsVersion GetOsVersion() = 0;
  // Empty text when unavailable. At most 255 bytes, as the 256-byte Windows buffers allow.
  virtual std::string UserName() = 0;
  virtual std::string ComputerName() = 0;
  // A uniformly distributed number in [0, below); below > 0.
  virtual uint32_t Random(uint32_t below) = 0;
  // The value of the process environment variable name; empty when it is not set. The product
  // reads only the engine's own ("adsini_path", "PATH" for the engine settings file). The
  // default knows no variables.
  virtual std::string EnvironmentVariable(const std::string& name) {
    (void)name;
    return {};
  }
  // Whether the process's standard error stream is an interactive terminal (the command-line
  // runner shows its progress line only there). The default: it is not.
  virtual bool StandardErrorIsTerminal() { return false; }

  // --- loopback sockets --------------------------------------------------------------------
  // port 0 picks a free port.
  virtual Status ListenLoopback(uint16_t port, std::unique_ptr<Listener>* out) = 0;
  virtual Status ConnectLoopback(uint16_t port, std::unique_ptr<Socket>* out) = 0;

  // --- TCP sockets on a numeric IPv4 address ---------------------------------------------------
  // As the loopback calls, for any local address (listening) or remote address (connecting).
  // The defaults serve "127.0.0.1" through the loopback calls and refuse any other address
  // with kErrorInvalidParameter, so an Env without a network still serves loopback clients.
  virtual Status ListenTcp(const std::string& address, uint16_t port,
                           std::unique_ptr<Listener>* out) {
    if (address == "127.0.0.1") return ListenLoopback(port, out);
    return Status::Error(kErrorInvalidParameter, address + ": only loopback is available");
  }
  virtual Status ConnectTcp(const std::string& address, uint16_t port,
                            std::unique_ptr<Socket>* out) {
    if (address == "127.0.0.1") return ConnectLoopback(port, out);
    return Status::Error(kErrorInvalidParameter, address + ": only loopback is available");
  }
};

}  // namespace inxbld::platform
