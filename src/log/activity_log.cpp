/*
 * Writes the activity and exception log. Each WriteEventRecord call, under a recursive mutex,
 * opens the log file (named in the Logs folder or given as an explicit path, and rotated by size)
 * or falls back to the module folder. It then forms either a plain text line or an event block
 * with header, sender, exception and form details, appends it and closes the file. State kept
 * between calls shapes how the next record is laid out: the last tag, the blank-line flags, the
 * cached system header, the tags and the written-size estimate. The caller's last error is
 * captured first and restored on each exit.
 */
#include "log/activity_log.h"

#include <memory>

#include "install/file_helpers.h"
#include "install/path_text.h"
#include "log/exception_description.h"
#include "log/log_header.h"
#include "uiport/exception.h"
#include "util/date_pattern.h"
#include "util/date_time.h"

namespace inxbld::log {
namespace {

// Records end lines with CR LF on every platform.
constexpr char kCrLf[] = "\r\n";

// For example, NamedLine("Proc_Name", "Save") gives "Proc_Name=Save\r\n".
std::string NamedLine(const std::string& name, const std::string& value) {
  return name + "=" + value + kCrLf;
}

}  // namespace

// existed tells the formatters whether the file had content before, which decides the separating
// blank lines.
struct THandleExceptions::OpenLog {
  std::unique_ptr<platform::File> file;
  bool existed = false;
};

THandleExceptions::THandleExceptions(install::InstallationFolders& folders,
                                     uiport::FormRegistry& screen)
    : folders_(folders), env_(folders.env()), screen_(screen) {
  try {
    module_is_dll_ = folders_.Module().IsModuleDLL();
    version_text_ = MakeVersionText(env_, env_.ExecutableFileName(),
                                    folders_.Module().GetModuleFilePath(), module_is_dll_);
  } catch (...) {
    // The log must be usable without a version text: it stays empty.
  }
}

std::string THandleExceptions::GetLogFileName(const std::string& log_name) {
  std::lock_guard<std::recursive_mutex> lock(mu_);
  const char sep = env_.PathSeparator();
  // An explicit path replaces the Logs-folder name entirely; the thread suffix below still applies
  // to it.
  std::string path = explicit_log_path_;
  if (path.empty()) {
    // Characters that cannot appear in file names are dropped first; for example, "Main:Run" gives
    // "UserLog_MainRun.TXT" in the Logs folder.
    path = install::AddTrailingBackslash(folders_.GetLogsFolder(), sep) +
           install::MakeUserLogFileName(install::RemoveInvalidFileNameChars(log_name));
  }
  // A bound thread id of 0 means none. For example, thread 42 turns "...\UserLog_X.TXT" into
  // "...\UserLog_X_THRD_42.TXT", so that thread writes its own file.
  if (bound_thread_ != 0 && env_.CurrentThreadId() == bound_thread_) {
    const std::string ext = install::ExtractFileExt(path, sep);
    path = install::RemoveFileExt(path, sep) + "_THRD_" + std::to_string(bound_thread_) + ext;
  }
  return path;
}

// Opens path for appending, or creates it. False when it cannot be opened.
static bool OpenAppending(platform::Env& env, const std::string& path,
                          std::unique_ptr<platform::File>* file, bool* existed) {
  *existed = env.FileExists(path) && !env.FolderExists(path);
  const platform::Status s =
      env.OpenFile(path, platform::AccessMode::kReadWrite, platform::ShareMode::kShared,
                   *existed ? platform::Disposition::kOpenExisting
                            : platform::Disposition::kOpenAlways,
                   file);
  return s.ok() && *file != nullptr;
}

bool THandleExceptions::OpenForRecord(std::string* path, OpenLog* log) {
  // 1. The Logs file; its size is tested at the first record and after each kRotationSize
  //    estimated bytes.
  try {
    *path = GetLogFileName(log_name_);
    // The estimate is 0 before the first record and is reset after each check, so the rotation
    // test runs once at start and then about once per kRotationSize of estimated output.
    if (written_estimate_ == 0 || written_estimate_ >= kRotationSize) {
      const std::string stamped = install::MakeTimeStampedFileName(
          env_, *path, util::FileStampPattern(env_, /*with_time=*/true));
      install::MoveFileIfLarger(env_, *path, stamped, kRotationSize);
      written_estimate_ = 0;
    }
    if (OpenAppending(env_, *path, &log->file, &log->existed)) return true;
  } catch (...) {
    // A failure here means the first place is not writable: the module's folder is tried next.
  }
  // 2. The same name in the module's folder.
  try {
    const char sep = env_.PathSeparator();
    *path = folders_.GetModuleFolder() + install::ExtractFileName(*path, sep);
    return OpenAppending(env_, *path, &log->file, &log->existed);
  } catch (...) {
    return false;
  }
}

const std::string& THandleExceptions::RunTag() {
  // Made once per object, so every record header in this run carries the same tag.
  if (run_tag_.empty()) run_tag_ = MakeRunTag(env_);
  return run_tag_;
}

const std::string& THandleExceptions::FirstWriteTag() {
  if (first_write_tag_.empty()) first_write_tag_ = MakeFirstWriteTag(env_);
  return first_write_tag_;
}

std::string THandleExceptions::RecordHeaderLine(const std::string& time_text) {
  // For example, it gives "[<time><version> <run tag> <thread info> ]"; the version text has no
  // separator before it.
  return "[" + time_text + version_text_ + " " + RunTag() + " " +
         ThreadInfoText(env_, module_is_dll_) + " " + "]";
}

void THandleExceptions::FormTextLine(const TDatHERecType& record, bool existed,
                                     const std::string& time_text, std::string* out) {
  // A text line gets a leading blank line only after an event block and only in a file that
  // already existed. It then turns the flag off, so consecutive text lines stay together.
  if (existed && blank_before_text_) *out += kCrLf;
  blank_before_text_ = false;
  // The next event needs its own blank line unless this line already ended with one.
  blank_before_event_ = !record.blank_after;
  std::string line;
  if (record.with_header) line += RecordHeaderLine(time_text) + kCrLf;
  if (record.with_time) line += time_text + " - ";
  line += record.tag;
  *out += line;
  if (!record.no_line_end) *out += kCrLf;
  if (record.blank_after) *out += kCrLf;
}

void THandleExceptions::FormEventLines(const TDatHERecType& record, bool existed,
                                       const std::string& time_text, uint32_t last_error,
                                       std::string* out) {
  // After an event block, both the next text line and the next event are preceded by a blank line.
  if (existed && blank_before_event_) *out += kCrLf;
  blank_before_text_ = true;
  blank_before_event_ = true;

  const bool on_main_thread = env_.CurrentThreadId() == env_.MainThreadId();
  // A tag equal to the previous tag + "3" (for example "Save" then "Save3") continues the previous
  // block. It skips the header and sender lines but only when the file already existed.
  const bool continuation = existed && !record.tag.empty() && record.tag == last_tag_ + "3";
  if (!continuation) {
    *out += RecordHeaderLine(time_text) + kCrLf;
    // The system header is written once per object, in the first event block that gets as far as
    // being formed; a failed open leaves it empty, so a later record still writes it.
    if (system_header_.empty()) {
      system_header_ = BuildSystemHeader(GatherSystemHeaderFacts(
          env_, FirstWriteTag(), folders_.Module().GetModuleFilePath(), folders_.GetDBFolder()));
      *out += kCrLf + system_header_ + kCrLf + kCrLf;
    }
    // The sender's name, info and parent are listed only for components; other senders give their
    // class alone.
    if (record.sender != nullptr) {
      const uiport::ObjectDescription d = record.sender->Describe();
      *out += NamedLine("Sender_Class", d.class_name);
      if (d.is_component) {
        *out += NamedLine("Sender_Name", d.component_name);
        *out += NamedLine("Sender_Info", DescribeSender(record.sender));
        *out += NamedLine("Sender_Parent", DescribeParent(record.sender));
      }
    }
  }
  if (record.exception != nullptr) {
    const uiport::ExceptionInfo info = uiport::DescribeException(*record.exception);
    *out += NamedLine("Exception_Class", info.class_name + " " + std::to_string(last_error));
    *out += NamedLine("Exception_Msg",
                      info.message + ExceptionExtraText(*record.exception,
                                                        on_main_thread ? &screen_ : nullptr));
  }
  if (!record.tag.empty()) *out += NamedLine("Proc_Name", record.tag);
  if (!record.detail.empty()) *out += record.detail + kCrLf;
  if (record.exception != nullptr) {
    *out += NamedLine("Forms_E", on_main_thread ? DescribeForms(screen_) : std::string());
  }
}

void THandleExceptions::WriteEventRecord(const TDatHERecType& record) {
  std::lock_guard<std::recursive_mutex> lock(mu_);
  // The caller's last error, before the file operations below change it.
  const uint32_t last_error = env_.LastError();
  std::string path;
  OpenLog log;
  bool opened = false;
  try {
    opened = OpenForRecord(&path, &log);
  } catch (...) {
    // Not opened: handled just below, like a file that cannot be opened.
  }
  if (!opened) {
    // Nothing can be written; the next record tries again (and still gets the system header).
    last_tag_ = record.tag;
    env_.SetLastError(last_error);
    return;
  }
  std::string out;
  try {
    // A size estimate from the tag and detail lengths plus a fixed overhead, not the bytes
    // actually written; it drives the rotation check.
    written_estimate_ += static_cast<int64_t>(record.tag.size() + record.detail.size()) +
                         kRecordOverhead;
    const platform::LocaleFormats locale = env_.GetLocaleFormats();
    const std::string time_text =
        util::FormatLogTime(record.time, locale.date_separator, locale.time_separator);
    const bool existed = log.existed;
    if (record.text_line) {
      FormTextLine(record, existed, time_text, &out);
    } else {
      FormEventLines(record, existed, time_text, last_error, &out);
    }
  } catch (...) {
    // The lines formed so far are written below.
  }
  try {
    // The tag is recorded even when formatting failed, so the continuation test for the next
    // record still sees it.
    last_tag_ = record.tag;
    if (!out.empty()) {
      (void)log.file->Append(out.data(), out.size());
    }
    // The file is closed after every record, so no handle is held between calls.
    log.file.reset();  // closes the file
  } catch (...) {
    // Writing the log must never fail its caller: a record that cannot be written is lost.
  }
  // Restored so that the logging's own file operations do not change the last error the caller
  // sees.
  env_.SetLastError(last_error);
}

void THandleExceptions::SetLogName(const std::string& name) {
  std::lock_guard<std::recursive_mutex> lock(mu_);
  log_name_ = name;
}

std::string THandleExceptions::LogName() const {
  std::lock_guard<std::recursive_mutex> lock(mu_);
  return log_name_;
}

void THandleExceptions::ClearLastTag() {
  std::lock_guard<std::recursive_mutex> lock(mu_);
  last_tag_.clear();
}

void THandleExceptions::SetExplicitLogPath(const std::string& path) {
  std::lock_guard<std::recursive_mutex> lock(mu_);
  explicit_log_path_ = path;
}

void THandleExceptions::SetBoundThread(uint32_t thread_id) {
  std::lock_guard<std::recursive_mutex> lock(mu_);
  bound_thread_ = thread_id;
}

int64_t THandleExceptions::TEST_WrittenEstimate() const {
  std::lock_guard<std::recursive_mutex> lock(mu_);
  return written_estimate_;
}

void THandleExceptions::TEST_SetWrittenEstimate(int64_t estimate) {
  std::lock_guard<std::recursive_mutex> lock(mu_);
  written_estimate_ = estimate;
}

}  // namespace inxbld::log
