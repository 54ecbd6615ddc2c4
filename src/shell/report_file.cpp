/*
 * Writes the report's JSON through the atomic file writer; on any exception it logs an error
 * event, tells err and returns false.
 */
#include "shell/report_file.h"

#include "install/file_helpers.h"
#include "log/event_service.h"

namespace inxbld::shell {

bool WriteRunReport(platform::Env& env, const engine::RunReport& report, const std::string& path,
                    const TerminalWriter& err) {
  try {
    install::WriteFileAtomically(env, path, report.Json());
    log::LogEvent("RunReport", path);
    return true;
  } catch (const std::exception& e) {
    log::HandleEvent(nullptr, "RunReport-ERR", path, &e);
    // The exception's own text passes through TerminalText, so its line breaks become "\n" and it
    // is decoded to UTF-8.
    err(TerminalUserInterface::TerminalText(std::string("The report was not written: ") +
                                            e.what()) +
        "\n");
    return false;
  }
}

}  // namespace inxbld::shell
