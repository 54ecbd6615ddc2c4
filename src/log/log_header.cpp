/*
 * Builds the activity log's header texts from facts read through the given Env: the run and
 * first-write tags from a time stamp, thread ids in decimal and hex, the version text, and the
 * once-per-run system header. GatherSystemHeaderFacts only collects facts and BuildSystemHeader
 * only formats them, so a header can be built from facts filled in by hand. No function keeps
 * state between calls.
 */
#include "log/log_header.h"

#include <cstdio>

#include "install/file_version.h"
#include "util/date_time.h"
#include "util/system_names.h"

namespace inxbld::log {
namespace {

constexpr char kCrLf[] = "\r\n";
constexpr uint32_t kRunTagRandomBelow = 1000000;

// Upper-case hex without leading zeros, e.g. 255 gives "FF"; 16 bytes hold the eight digits of any
// 32-bit value plus the terminator.
std::string Hex(uint32_t value) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%X", value);
  return buf;
}

std::string StampNow(platform::Env& env) {
  return util::FormatDateTime("ddmmyyyy_hhmmss", env.Now());
}

}  // namespace

std::string MakeRunTag(platform::Env& env) {
  // The main thread id and the random part let two runs started in the same second get different
  // tags.
  return " ** " + StampNow(env) + "_" + std::to_string(env.MainThreadId()) + "_" +
         std::to_string(env.Random(kRunTagRandomBelow));
}

std::string MakeFirstWriteTag(platform::Env& env) { return " FirstWrite " + StampNow(env) + " "; }

std::string ThreadInfoText(platform::Env& env, bool module_is_dll) {
  // An executable module gets no thread part, so its record header has nothing between the run tag
  // and " ]".
  if (!module_is_dll) return std::string();
  const uint32_t current = env.CurrentThreadId();
  const uint32_t main = env.MainThreadId();
  return "(c:" + std::to_string(current) + "," + Hex(current) + " " + "m:" +
         std::to_string(main) + "," + Hex(main) + ")";
}

std::string MakeVersionText(platform::Env& env, const std::string& executable_path,
                            const std::string& module_path, bool module_is_dll) {
  const install::TFileVerInfo exe = install::GetFileVersion(env, executable_path);
  // An executable without a version gives an empty text even for a shared-library module, whose
  // own version is only shown beside the executable's.
  if (install::IsEmptyVersion(exe)) return std::string();
  std::string text = " v" + exe.text;
  if (module_is_dll) {
    const install::TFileVerInfo dll = install::GetFileVersion(env, module_path);
    // Equal version texts are written once, so " - " appears only when the module differs.
    if (dll.text != exe.text) text += " - " + dll.text;
  }
  return text;
}

std::string FormatTickCount(uint32_t tick_count) {
  // Read as signed, so a count of 2^31 or more yields negative parts. E.g. 90061001 gives "TC: 1
  // 1:1:1(1) 90061001".
  const int32_t t = static_cast<int32_t>(tick_count);
  char buf[96];
  std::snprintf(buf, sizeof buf, "TC: %d %d:%d:%d(%d) %d", t / 86400000, t / 3600000 % 24,
                t / 60000 % 60, t / 1000 % 60, t % 1000, t);
  return buf;
}

SystemHeaderFacts GatherSystemHeaderFacts(platform::Env& env, const std::string& first_write_tag,
                                          const std::string& module_path,
                                          const std::string& db_folder) {
  SystemHeaderFacts f;
  f.first_write_tag = first_write_tag;
  f.os = env.GetOsVersion();
  f.user_name = util::UserNameText(env);
  f.computer_name = util::ComputerNameText(env);
  f.tick_count = env.TickCount();
  f.module_path = module_path;
  f.executable_path = env.ExecutableFileName();
  f.db_folder = db_folder;
  f.locale = env.GetLocaleFormats();
  return f;
}

std::string BuildSystemHeader(const SystemHeaderFacts& f) {
  char os[64];
  std::snprintf(os, sizeof os, "%d %d %d %d ", static_cast<int>(f.os.platform_id),
                static_cast<int>(f.os.major), static_cast<int>(f.os.minor),
                static_cast<int>(f.os.build));
  const std::string os_text = "OS:" + std::string(os) + f.os.service_pack + " ";

  std::string run_environment = FormatTickCount(f.tick_count) + kCrLf + f.module_path + kCrLf;
  // The executable path gets a line of its own only when the module is a different file.
  if (f.executable_path != f.module_path) run_environment += f.executable_path + kCrLf;
  run_environment += f.db_folder;

  // Each locale line is a saved copy of the setting (never filled in this tool), a blank and
  // the current value.
  const platform::LocaleFormats& l = f.locale;
  const std::string settings[] = {l.long_date,      l.short_date,     l.long_time,
                                  l.short_time,     l.am,             l.pm,
                                  l.date_separator, l.time_separator, l.thousands_separator,
                                  l.decimal_separator};
  std::string locale_lines;
  // Joined by CR LF with none after the last, so the header ends on the last locale value.
  for (size_t i = 0; i < std::size(settings); ++i) {
    if (i > 0) locale_lines += kCrLf;
    locale_lines += " " + settings[i];
  }

  // Two CR LF in a row leave a blank line between the names, the run environment and the locale
  // block.
  return f.first_write_tag + os_text + " " + f.user_name + " " + f.computer_name + " " + kCrLf +
         kCrLf + run_environment + kCrLf + kCrLf + "Sys Vlr " + kCrLf + locale_lines;
}

}  // namespace inxbld::log
