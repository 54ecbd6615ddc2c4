// THandleExceptions: the event service that writes the activity log, a plain-text file of ANSI
// bytes with CR LF line ends, UserLog_<log name>.TXT in the installation's Logs folder.
//
// Every record opens the file (appending, or creating it), writes its lines and closes it again,
// so every line is on disk even if the process dies right after. The first record of a run, and
// then one record per about kRotationSize estimated bytes, moves a file of kRotationSize bytes
// or more to a time-stamped name first. When the Logs file cannot be opened the same file name
// in the module's folder is used instead.
//
// Line formats (CRLF = "\r\n"):
//   record header  "[" time " v"version " ** "run-tag " " thread-info " ]"
//   event block    blank line (existing file), header, at the first event the system header
//                  between blank lines, Sender_Class=/Sender_Name=/Sender_Info=/Sender_Parent=,
//                  Exception_Class=<class> <last error>, Exception_Msg=<message><extra>,
//                  Proc_Name=<tag>, the detail, Forms_E=<forms>.
//   continuation   an event whose tag is the previous tag + "3" (existing file) leaves out the
//                  header and sender lines.
//   text line      [header CRLF] [time " - "] text [CRLF] [CRLF]
//
// WriteEventRecord never raises; errors while lines are formed are swallowed and the lines
// formed so far are still written.
//
// Thread safety: WriteEventRecord may be called from any thread; one lock serialises records so
// that reports from a crash or watchdog thread cannot interleave their lines with the main
// thread's. The screen (forms registry) is read only on the main thread; records written from
// other threads leave out the SQL text and the forms description.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "install/installation_folders.h"
#include "log/event_record.h"
#include "platform/env.h"
#include "uiport/form_registry.h"

namespace inxbld::log {

inline constexpr int32_t kRotationSize = 3000000;
inline constexpr int32_t kRecordOverhead = 100;  // added to the estimate for each record

class THandleExceptions {
 public:
  // Both must outlive the service (the Env is the folders' Env). Reads the version text and the module kind.
  THandleExceptions(install::InstallationFolders& folders, uiport::FormRegistry& screen);
  virtual ~THandleExceptions() = default;
  THandleExceptions(const THandleExceptions&) = delete;
  THandleExceptions& operator=(const THandleExceptions&) = delete;

  // The log file for log_name: the explicit path when set, else the Logs folder +
  // "UserLog_<name without invalid characters>.TXT"; with a bound thread, "_THRD_<id>" before
  // the extension when called on that thread.
  virtual std::string GetLogFileName(const std::string& log_name);

  void WriteEventRecord(const TDatHERecType& record);

  void SetLogName(const std::string& name);
  std::string LogName() const;
  void ClearLastTag();
  // A full path that replaces the Logs-folder name (empty: the usual name).
  void SetExplicitLogPath(const std::string& path);
  // Records written on this thread go to a file of their own (0: none).
  void SetBoundThread(uint32_t thread_id);

  platform::Env& env() const { return env_; }
  uiport::FormRegistry& screen() const { return screen_; }

  // Test hooks.
  int64_t TEST_WrittenEstimate() const;
  void TEST_SetWrittenEstimate(int64_t estimate);

 private:
  struct OpenLog;
  bool OpenForRecord(std::string* path, OpenLog* log);
  const std::string& RunTag();
  const std::string& FirstWriteTag();
  std::string RecordHeaderLine(const std::string& time_text);
  void FormEventLines(const TDatHERecType& record, bool existed, const std::string& time_text,
                      uint32_t last_error, std::string* out);
  void FormTextLine(const TDatHERecType& record, bool existed, const std::string& time_text,
                    std::string* out);

  install::InstallationFolders& folders_;
  platform::Env& env_;
  uiport::FormRegistry& screen_;
  mutable std::recursive_mutex mu_;

  bool module_is_dll_ = false;
  std::string run_tag_;
  std::string first_write_tag_;
  std::string system_header_;
  bool blank_before_event_ = true;
  bool blank_before_text_ = false;
  std::string version_text_;
  std::string log_name_;
  std::string last_tag_;
  std::string explicit_log_path_;
  int64_t written_estimate_ = 0;
  uint32_t bound_thread_ = 0;
};

}  // namespace inxbld::log
