// The user interface of the command-line runner: what the windows would show is written as text
// lines to a writer (standard error in the runner). Texts are decoded from the installation's
// ANSI code page to UTF-8 only here, where they are shown.
//
// Each dialog becomes one block: "<kind>: " and the text, its line breaks (CR LF, LF CR, lone CR
// or LF) made "\n", ended by "\n". Kinds: "Error" (error box, or its own caption), "Message"
// (plain box and message dialog), "Information", and the notice's caption.
//
// With progress_line set (standard error is a terminal) the progress window is one line that is
// rewritten in place at every update: table, index, step of steps and the elapsed time
// ("Table Orders.ADT  Index BYID  step 3 of 12  0:05"). A dialog first clears that line and the
// line comes back at the next update; it is cleared when the progress window is freed. Without
// progress_line nothing of the progress window is written.
//
// Dialogs return at once (nobody is there to close them). The busy cursor does nothing.
// Thread safety: user-interface thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/env.h"
#include "uiport/user_interface.h"

namespace inxbld::shell {

using TerminalWriter = std::function<void(const std::string& utf8)>;

class TerminalUserInterface : public uiport::UserInterface {
 public:
  // env gives the clock for the elapsed time; it must outlive the object.
  TerminalUserInterface(platform::Env& env, TerminalWriter write, bool progress_line);

  void ShowErrorMessage(const std::string& text) override;
  void ShowCaptionedErrorMessage(const std::string& caption, const std::string& text) override;
  void ShowPlainMessage(const std::string& text) override;
  void ShowInformationMessage(const std::string& text) override;
  void ShowAppMessage(const std::string& text) override;
  void ShowRemoteSessionNotice() override;
  std::unique_ptr<uiport::ProgressWindow> CreateProgressWindow() override;
  void SetBusyCursor(bool busy) override;

  // "h:mm:ss" from one hour on, else "m:ss".
  static std::string ElapsedText(uint32_t milliseconds);
  // An ANSI text as the terminal shows it: decoded to UTF-8, line breaks made "\n".
  static std::string TerminalText(const std::string& ansi);

 private:
  class TerminalProgress;
  void ShowBlock(const std::string& kind, const std::string& ansi_text);
  void ClearProgressLine();
  void WriteProgressLine(const std::string& line);

  platform::Env& env_;
  TerminalWriter write_;
  bool progress_line_;
  bool line_shown_ = false;  // a progress line stands on the terminal's last line
};

}  // namespace inxbld::shell
