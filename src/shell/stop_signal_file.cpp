#include "shell/stop_signal_file.h"

#include "install/file_helpers.h"
#include "install/path_text.h"
#include "log/event_service.h"
#include "uiport/exception.h"
#include "util/date_time.h"

namespace inxbld::shell {
namespace {

constexpr uint32_t kMoveNumberBound = 100000;

// The error a failed file call raises: its status message under the framework's class name.
uiport::Exception FileError(const platform::Status& status, const char* class_name) {
  return uiport::Exception(status.message(), class_name);
}

}  // namespace

StopSignalFile::StopSignalFile(platform::Env& env, std::function<std::string()> dbsys_folder,
                               const uiport::Describable* sender, EventReporter report)
    : env_(env),
      dbsys_folder_(std::move(dbsys_folder)),
      sender_(sender),
      report_(report ? std::move(report) : EventReporter(&log::HandleEvent)) {}

std::string StopSignalFile::StopFilePath() const {
  return install::AddTrailingBackslash(dbsys_folder_(), env_.PathSeparator()) + kStopFileName;
}

std::string StopSignalFile::FailureDetail(const std::string& path) const {
  return path + " " + std::to_string(env_.LastError());
}

std::string StopSignalFile::MovedStopFileName(const std::string& path, platform::DateTime now,
                                              uint32_t number, char sep) {
  return install::RemoveFileExt(path, sep) + "_" + util::FormatDateTime("ddmmyyhhmmss", now) +
         "_" + std::to_string(number) + ".old";
}

void StopSignalFile::MakeStopFile() {
  std::string path;
  try {
    path = StopFilePath();
    // An empty list of lines saved: a file of zero bytes, created or truncated.
    std::unique_ptr<platform::File> file;
    const platform::Status s =
        env_.OpenFile(path, platform::AccessMode::kReadWrite, platform::ShareMode::kExclusive,
                      platform::Disposition::kCreateAlways, &file);
    if (!s.ok()) throw FileError(s, "EFCreateError");
  } catch (const std::exception& e) {
    report_(sender_, ".MakeC_STOP", FailureDetail(path), &e);
  }
}

void StopSignalFile::DeleteStopFile() {
  std::string path;
  try {
    path = StopFilePath();
    // 1-2. Deleted, or not there at all: done, nothing logged.
    if (env_.DeleteFile(path).ok()) return;
    if (!env_.FileExists(path)) return;
    // 3. A read-only file: clear the attribute and try again.
    install::SetFileReadOnly(env_, path, false);
    if (env_.DeleteFile(path).ok()) return;
    // 4. Still there (held open elsewhere): move it aside.
    const std::string moved = MovedStopFileName(path, env_.Now(), env_.Random(kMoveNumberBound),
                                                env_.PathSeparator());
    if (!env_.MoveFile(path, moved).ok()) report_(sender_, ".DelC_STOP", FailureDetail(path), nullptr);
  } catch (const std::exception& e) {
    report_(sender_, ".DelC_STOP", FailureDetail(path), &e);
  }
}

}  // namespace inxbld::shell
