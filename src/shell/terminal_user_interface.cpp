/*
 * Renders dialogs and the progress window as text for a terminal writer. Every dialog goes through
 * ShowBlock, which first erases a shown progress line and then writes one block decoded by
 * TerminalText. CreateProgressWindow makes a progress object that keeps its own bar model, table
 * and index, and repaints the whole line through its owner. line_shown_ records whether a line is
 * on screen, so clearing writes only when needed.
 */
#include "shell/terminal_user_interface.h"

#include <cstdio>

#include "uiport/ansi_code_page.h"
#include "uiport/progress_bar.h"
#include "uiport/text_resources.h"

namespace inxbld::shell {

// The progress window of one run as a terminal line.
class TerminalUserInterface::TerminalProgress : public uiport::ProgressWindow {
 public:
  explicit TerminalProgress(TerminalUserInterface& owner)
      : owner_(owner), started_(owner.env_.TickCount()) {}
  // Destroying the progress object erases its line, so text written after the run starts on a
  // clean line.
  ~TerminalProgress() override { owner_.ClearProgressLine(); }

  void ShowProgress(const std::string& table_name, const std::string& index_name) override {
    // A call with both names empty only repaints; the position advances once per call that names a
    // table or index.
    if (!table_name.empty() || !index_name.empty()) bar_.Step();
    table_ = table_name;
    index_ = index_name;
    Repaint();
  }
  void SetProgressMax(int n) override { bar_.SetMax(n); }
  void AddProgressMax(int n) override { bar_.AddMax(n); }
  void SetProgressPosition(int n) override { bar_.SetPosition(n); }

 private:
  void Repaint() {
    std::string line;
    if (!table_.empty()) line += "Table " + TerminalText(table_) + "  ";
    if (!index_.empty()) line += "Index " + TerminalText(index_) + "  ";
    // Position and Max are read from the bar model here, so the three setters above show only at
    // the next ShowProgress.
    line += "step " + std::to_string(bar_.Position()) + " of " + std::to_string(bar_.Max());
    line += "  " + ElapsedText(owner_.env_.TickCount() - started_);
    owner_.WriteProgressLine(line);
  }

  TerminalUserInterface& owner_;
  uint32_t started_;
  uiport::ProgressBarModel bar_;
  std::string table_, index_;
};

TerminalUserInterface::TerminalUserInterface(platform::Env& env, TerminalWriter write,
                                             bool progress_line)
    : env_(env), write_(std::move(write)), progress_line_(progress_line) {}

std::string TerminalUserInterface::ElapsedText(uint32_t milliseconds) {
  // Example: 3725000 ms is 3725 s, so h=1, m=2, s=5 and the text is "1:02:05"; 65000 ms gives
  // "1:05". Leftover milliseconds are dropped.
  const uint32_t seconds = milliseconds / 1000;
  const uint32_t h = seconds / 3600, m = seconds / 60 % 60, s = seconds % 60;
  char text[32];
  if (h > 0) {
    std::snprintf(text, sizeof text, "%u:%02u:%02u", h, m, s);
  } else {
    std::snprintf(text, sizeof text, "%u:%02u", m, s);
  }
  return text;
}

std::string TerminalUserInterface::TerminalText(const std::string& ansi) {
  std::string lines;
  lines.reserve(ansi.size());
  for (size_t i = 0; i < ansi.size(); ++i) {
    const char c = ansi[i];
    if (c != '\r' && c != '\n') {
      lines.push_back(c);
      continue;
    }
    lines.push_back('\n');
    // A break is a CR or LF plus at most one following character of the other kind: "a\r\nb" gives
    // "a\nb", while "a\n\nb" keeps two breaks.
    const char pair = c == '\r' ? '\n' : '\r';
    if (i + 1 < ansi.size() && ansi[i + 1] == pair) ++i;
  }
  return uiport::AnsiToUtf8(lines, uiport::ActiveCodePage());
}

void TerminalUserInterface::ClearProgressLine() {
  if (!line_shown_) return;
  // Carriage return, then ESC [ K: back to column one and erase to the end of the line.
  write_("\r\x1b[K");
  line_shown_ = false;
}

void TerminalUserInterface::WriteProgressLine(const std::string& line) {
  // Without progress_line nothing is written and line_shown_ stays false, so ClearProgressLine
  // writes nothing either.
  if (!progress_line_) return;
  write_("\r\x1b[K" + line);
  line_shown_ = true;
}

void TerminalUserInterface::ShowBlock(const std::string& kind, const std::string& ansi_text) {
  ClearProgressLine();
  write_(kind + ": " + TerminalText(ansi_text) + "\n");
}

void TerminalUserInterface::ShowErrorMessage(const std::string& text) {
  ShowBlock(uiport::ResourceText(uiport::text_id::kCaptionError), text);
}

void TerminalUserInterface::ShowCaptionedErrorMessage(const std::string& caption,
                                                      const std::string& text) {
  ShowBlock(caption, text);
}

void TerminalUserInterface::ShowPlainMessage(const std::string& text) {
  ShowBlock("Message", text);
}

void TerminalUserInterface::ShowInformationMessage(const std::string& text) {
  ShowBlock(uiport::ResourceText(uiport::text_id::kCaptionInformation), text);
}

void TerminalUserInterface::ShowAppMessage(const std::string& text) { ShowBlock("Message", text); }

void TerminalUserInterface::ShowRemoteSessionNotice() {
  namespace id = uiport::text_id;
  const auto text = [](std::string_view resource) { return uiport::ResourceText(resource); };
  ShowBlock(text(id::kRemoteCaption), text(id::kRemoteLine1) + "\n" + text(id::kRemoteLine2) +
                                          text(id::kRemoteDot) + "\n" + text(id::kRemoteLine3) +
                                          "\n" + text(id::kRemoteLink) + ": " +
                                          uiport::kRemoteSessionsGuideUrl);
}

std::unique_ptr<uiport::ProgressWindow> TerminalUserInterface::CreateProgressWindow() {
  return std::make_unique<TerminalProgress>(*this);
}

// Empty: the terminal has no cursor to change.
void TerminalUserInterface::SetBusyCursor(bool) {}

}  // namespace inxbld::shell
