// The stop signal a rebuild run raises for the installation's other programs: an empty file
// VeloraStop.INI in the DBSys folder, present exactly while a run is under way.
//
// MakeStopFile creates the file, or truncates one left over by a killed run, to zero bytes.
// DeleteStopFile removes it; a read-only file loses its read-only attribute and is deleted
// again; a file that still cannot be deleted is moved aside in its folder to
// VeloraStop_<ddmmyyhhmmss>_<number below 100000>.old. A missing file is no failure.
//
// Neither operation raises or shows anything: a failure is reported as one event (tag
// ".MakeC_STOP" or ".DelC_STOP", detail = the path, a blank and the last OS error code in
// decimal, with the exception when one was raised) and the caller goes on.
//
// Thread safety: none; the main window's thread only.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <string>

#include "platform/env.h"
#include "uiport/object_description.h"

namespace inxbld::shell {

inline constexpr char kStopFileName[] = "VeloraStop.INI";

// Where failures go: sender, tag, detail, exception (may be null). log::HandleEvent by default.
using EventReporter = std::function<void(const uiport::Describable* sender,
                                         const std::string& tag, const std::string& detail,
                                         const std::exception* exception)>;

class StopSignalFile {
 public:
  // dbsys_folder answers the DBSys folder each time the path is needed; sender is the window
  // named in failure events. env must outlive the object.
  StopSignalFile(platform::Env& env, std::function<std::string()> dbsys_folder,
                 const uiport::Describable* sender, EventReporter report = {});

  // The DBSys folder with a trailing separator + "VeloraStop.INI", worked out anew each call.
  std::string StopFilePath() const;
  void MakeStopFile();
  void DeleteStopFile();

  // The name a file that cannot be deleted is moved to: path with its extension replaced by
  // "_" + now as "ddmmyyhhmmss" + "_" + number in decimal, then ".old".
  static std::string MovedStopFileName(const std::string& path, platform::DateTime now,
                                       uint32_t number, char sep);

 private:
  std::string FailureDetail(const std::string& path) const;

  platform::Env& env_;
  std::function<std::string()> dbsys_folder_;
  const uiport::Describable* sender_;
  EventReporter report_;
};

}  // namespace inxbld::shell
