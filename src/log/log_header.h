// The fixed texts of the activity log's headers: the run tag and first-write tag, the thread
// information, the version text, the tick-count line and the system header written once per
// run at the first event.
//
// Every function reads what it needs through the Env it is given and returns a text; none keeps
// state (the event service makes each text once and keeps it). Nothing is raised for missing
// facts: an unavailable name or version gives an empty part. Safe from any thread.
#pragma once

#include <cstdint>
#include <string>

#include "platform/env.h"

namespace inxbld::log {

// " ** " + now as "ddmmyyyy_hhmmss" + "_" + main thread id + "_" + a random number below 1000000.
std::string MakeRunTag(platform::Env& env);
// " FirstWrite " + now as "ddmmyyyy_hhmmss" + " ".
std::string MakeFirstWriteTag(platform::Env& env);

// Empty unless module_is_dll; then "(c:<current id>,<HEX> m:<main id>,<HEX>)".
std::string ThreadInfoText(platform::Env& env, bool module_is_dll);

// " v<major>.<minor>.<release>.<build>" of the executable, or empty when it has no version;
// for a shared-library module whose own version text differs, " - " + that text is appended.
std::string MakeVersionText(platform::Env& env, const std::string& executable_path,
                            const std::string& module_path, bool module_is_dll);

// "TC: <days> <h>:<m>:<s>(<ms>) <ticks>", the ticks read as a signed 32-bit number; every part
// by truncating division, so a count past 2^31-1 gives zero or negative parts.
std::string FormatTickCount(uint32_t tick_count);

struct SystemHeaderFacts {
  std::string first_write_tag;
  platform::OsVersion os;
  std::string user_name, computer_name;
  uint32_t tick_count = 0;
  std::string module_path, executable_path, db_folder;
  platform::LocaleFormats locale;
};

// The facts of this machine and process, through env.
SystemHeaderFacts GatherSystemHeaderFacts(platform::Env& env, const std::string& first_write_tag,
                                          const std::string& module_path,
                                          const std::string& db_folder);

// The first-write tag, "OS:" line, names, run environment (tick count, module path, the
// executable path when it differs, database folder), "Sys Vlr " and the ten locale lines
// (" " + current value each), joined by CR LF; no CR LF after the last line.
std::string BuildSystemHeader(const SystemHeaderFacts& facts);

}  // namespace inxbld::log
