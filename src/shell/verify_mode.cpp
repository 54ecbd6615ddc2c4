/*
 * Runs the index check over the installation through the connection module's ads handle and logs
 * each problem line. It then writes either the JSON document or the lines with a summary count to
 * out, and returns the check's Sound().
 */
#include "shell/verify_mode.h"

#include "db/connection_module.h"
#include "engine/index_check.h"
#include "install/installation_folders.h"
#include "log/event_service.h"
#include "util/flags.h"

namespace inxbld::shell {

bool RunVerifyMode(bool json, const TerminalWriter& out) {
  log::HandleEvent(nullptr, "VerifyIndexes-Bld-Bof", "N", nullptr);
  const engine::IndexCheck check =
      engine::CheckIndexes(db::ConnectionServices().ads, install::Installation());
  const std::vector<std::string> lines = check.Lines();
  for (const auto& line : lines) log::LogEvent("VerifyIndexes-ERR", line);
  if (json) {
    out(engine::IndexCheckJson(check));
  } else {
    std::string text;
    for (const auto& line : lines) text += line + "\n";
    size_t damaged = 0, skipped = 0;
    for (const auto& t : check.tables) {
      // Adding a bool counts one for a match; tables neither damaged nor skipped are reported as
      // sound in the summary.
      damaged += t.status == engine::CheckedTable::Status::kDamaged;
      skipped += t.status == engine::CheckedTable::Status::kSkipped;
    }
    text += "Verified " + std::to_string(check.tables.size()) + " table(s): " +
            std::to_string(damaged) + " damaged, " + std::to_string(skipped) + " skipped, " +
            std::to_string(check.tables.size() - damaged - skipped) + " sound\n";
    out(TerminalUserInterface::TerminalText(text));
  }
  log::HandleEvent(nullptr, "VerifyIndexes-Bld-Eof", util::BoolToYN(check.Sound()), nullptr);
  return check.Sound();
}

}  // namespace inxbld::shell
