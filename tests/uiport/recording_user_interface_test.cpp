/*
 * Tests the recording double of the user interface. Each call is stored as an event with its kind
 * and texts, in call order, and can be read back as a whole, filtered by kind or counted. Progress
 * windows created through it keep their recorded state in the interface after the window object is
 * gone. The busy-cursor guard and the event callback are checked as well.
 */
#include "uiport/recording_user_interface.h"

#include <stdexcept>

#include <gtest/gtest.h>

namespace inxbld::uiport {
namespace {

using Kind = UiEvent::Kind;

TEST(RecordingUserInterfaceTest, RecordsMessagesInOrderByKind) {
  RecordingUserInterface ui;
  ui.ShowErrorMessage("e1");
  ui.ShowAppMessage("a1");
  ui.ShowErrorMessage("e2");
  ui.ShowPlainMessage("p1");
  ui.ShowInformationMessage("i1");
  ui.ShowRemoteSessionNotice();
  // A captioned error puts the message in text and the caption in text2, as the checks on the
  // seventh event show.
  ui.ShowCaptionedErrorMessage("Ads Exception Error", "c1");
  EXPECT_EQ(ui.Texts(Kind::kErrorMessage), (std::vector<std::string>{"e1", "e2"}));
  EXPECT_EQ(ui.Texts(Kind::kAppMessage), std::vector<std::string>{"a1"});
  EXPECT_EQ(ui.Count(Kind::kRemoteSessionNotice), 1u);
  ASSERT_EQ(ui.Events().size(), 7u);
  EXPECT_EQ(ui.Events()[6].kind, Kind::kCaptionedErrorMessage);
  EXPECT_EQ(ui.Events()[6].text, "c1");
  EXPECT_EQ(ui.Events()[6].text2, "Ads Exception Error");
  EXPECT_EQ(ui.Events()[3].kind, Kind::kPlainMessage);
  EXPECT_EQ(ui.Events()[4].text, "i1");
}

TEST(RecordingUserInterfaceTest, ProgressWindowFollowsTheRunsCalls) {
  RecordingUserInterface ui;
  {
    std::unique_ptr<ProgressWindow> window = ui.CreateProgressWindow();
    // The recorded state sits in the interface's list, which is read again after the window goes
    // out of scope to see that it was freed.
    const RecordedProgress& state = *ui.ProgressWindows().at(0);
    EXPECT_EQ(state.table_label, "TableNameLbl");  // design captions before the first update
    EXPECT_EQ(state.index_label, "Indexnamelbl");

    window->ShowProgress("", "");  // shows the window, does not step
    EXPECT_TRUE(state.shown);
    EXPECT_EQ(state.bar.Position(), 0);
    EXPECT_EQ(state.table_label, "");

    window->SetProgressMax(2);
    window->AddProgressMax(1);
    window->ShowProgress("CUSTOMERS", "CUSTNAME");
    window->ShowProgress("CUSTOMERS", "");
    // Only the two named updates stepped the bar, giving 2 out of a maximum of 2 + 1 = 3. All
    // three ShowProgress calls are still counted as show events.
    EXPECT_EQ(state.bar.Position(), 2);
    EXPECT_EQ(state.bar.Max(), 3);
    EXPECT_EQ(state.table_label, "CUSTOMERS");
    EXPECT_EQ(state.index_label, "");

    window->SetProgressPosition(0);
    EXPECT_EQ(state.bar.Position(), 0);
    EXPECT_FALSE(state.freed);
  }
  // Destroying the window through the unique_ptr marks its state freed and records the last event.
  EXPECT_TRUE(ui.ProgressWindows().at(0)->freed);
  EXPECT_EQ(ui.Events().front().kind, Kind::kProgressCreated);
  EXPECT_EQ(ui.Events().back().kind, Kind::kProgressFreed);
  EXPECT_EQ(ui.Count(Kind::kProgressShow), 3u);
}

TEST(RecordingUserInterfaceTest, BusyCursorGuardRestoresTheCursorWhenTheWorkRaises) {
  RecordingUserInterface ui;
  try {
    BusyCursorGuard guard(ui);
    EXPECT_TRUE(ui.Busy());
    throw std::runtime_error("table in use");
  } catch (const std::runtime_error&) {
  }
  // The guard's destructor runs while the exception unwinds, so the busy cursor is set once and
  // the default cursor restored once.
  EXPECT_FALSE(ui.Busy());
  ASSERT_EQ(ui.Events().size(), 2u);
  EXPECT_EQ(ui.Events()[0].kind, Kind::kBusyCursor);
  EXPECT_EQ(ui.Events()[1].kind, Kind::kDefaultCursor);
}

TEST(RecordingUserInterfaceTest, OnEventSeesEachEventAsItHappens) {
  RecordingUserInterface ui;
  std::vector<std::string> seen;
  ui.on_event = [&](const UiEvent& e) { seen.push_back(e.text); };
  ui.ShowErrorMessage("first");
  ui.ShowAppMessage("second");
  EXPECT_EQ(seen, (std::vector<std::string>{"first", "second"}));
}

}  // namespace
}  // namespace inxbld::uiport
