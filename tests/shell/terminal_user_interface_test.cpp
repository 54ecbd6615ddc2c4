// The runner's terminal: dialogs as text blocks decoded to UTF-8, and the progress line only on
// a terminal.
#include "shell/terminal_user_interface.h"

#include <gtest/gtest.h>

#include "platform/test_env.h"
#include "uiport/text_resources.h"

namespace inxbld::shell {
namespace {

// Make writes through a lambda that appends to written_, so each test reads exactly what the
// terminal would receive. progress_line says whether output goes to a terminal.
class TerminalUserInterfaceTest : public ::testing::Test {
 protected:
  TerminalUserInterface Make(bool progress_line) {
    return TerminalUserInterface(env_, [this](const std::string& s) { written_ += s; },
                                 progress_line);
  }
  platform::TestEnv env_;
  std::string written_;
};

TEST_F(TerminalUserInterfaceTest, DialogsAreTextBlocksWithTheirKind) {
  TerminalUserInterface ui = Make(false);
  ui.ShowErrorMessage("Table\r\nOrders.ADT");
  ui.ShowCaptionedErrorMessage("Ads Exception Error", "7041");
  ui.ShowPlainMessage("Completed Successfully");
  ui.ShowInformationMessage("line one\n\rline two\rthree");
  ui.ShowAppMessage("app");
  // Each dialog becomes one line prefixed by its kind, or by its caption for a captioned error.
  // "\r\n", "\n\r" and a lone "\r" each turn into one "\n".
  EXPECT_EQ(written_,
            "Error: Table\nOrders.ADT\n"
            "Ads Exception Error: 7041\n"
            "Message: Completed Successfully\n"
            "Information: line one\nline two\nthree\n"
            "Message: app\n");
}

TEST_F(TerminalUserInterfaceTest, TextsAreDecodedFromTheActiveCodePage) {
  auto& texts = uiport::TextResources::Process();
  EXPECT_EQ(TerminalUserInterface::TerminalText("caf\xE9 \x80"), "caf\xC3\xA9 \xE2\x82\xAC");
  // The code page is a process-wide text setting, so it is set back to 1252 at the end for any
  // later test.
  texts.Replace("AnsiCodePage", "1255");
  EXPECT_EQ(TerminalUserInterface::TerminalText("\xF9\xEC\xE5\xED"),
            "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D");  // shalom
  texts.Replace("AnsiCodePage", "1252");
}

TEST_F(TerminalUserInterfaceTest, RemoteSessionNoticeNamesTheGuidePage) {
  TerminalUserInterface ui = Make(false);
  ui.ShowRemoteSessionNotice();
  EXPECT_EQ(written_.rfind("Message: You can run VeloraCRM", 0), 0u) << written_;
  EXPECT_NE(written_.find(std::string("Learn More: ") + uiport::kRemoteSessionsGuideUrl + "\n"),
            std::string::npos);
}

TEST_F(TerminalUserInterfaceTest, ProgressLineOnATerminalOnly) {
  // The same calls run once without a terminal and once with one. Without a terminal, only the
  // error line reaches the output.
  for (bool terminal : {false, true}) {
    written_.clear();
    TerminalUserInterface ui = Make(terminal);
    {
      auto progress = ui.CreateProgressWindow();
      progress->SetProgressMax(3);
      progress->ShowProgress("", "");
      env_.SleepMs(65'000);  // recorded, the clock advances
      progress->ShowProgress("Orders.ADT", "BYID");
      ui.ShowErrorMessage("boom");
      progress->ShowProgress("Orders.ADT", "BYNAME");
    }
    if (!terminal) {
      EXPECT_EQ(written_, "Error: boom\n");
      continue;
    }
    // Each update starts with a carriage return and a clear-line sequence, so it redraws in place.
    // An error first clears the line and ends with a newline. The first update has no table or
    // index and shows step 0. The 65,000 ms sleep reads as 1:05. The final clear comes when the
    // progress window is destroyed.
    EXPECT_EQ(written_,
              "\r\x1b[Kstep 0 of 3  0:00"
              "\r\x1b[KTable Orders.ADT  Index BYID  step 1 of 3  1:05"
              "\r\x1b[KError: boom\n"
              "\r\x1b[KTable Orders.ADT  Index BYNAME  step 2 of 3  1:05"
              "\r\x1b[K");
  }
}

TEST(TerminalElapsedText, MinutesThenHours) {
  const struct {
    uint32_t ms;
    const char* text;
  } cases[] = {{0, "0:00"}, {999, "0:00"}, {61'000, "1:01"}, {3'599'999, "59:59"},
               {3'600'000, "1:00:00"}, {36'125'000, "10:02:05"}};
  for (const auto& c : cases) EXPECT_EQ(TerminalUserInterface::ElapsedText(c.ms), c.text);
}

}  // namespace
}  // namespace inxbld::shell
