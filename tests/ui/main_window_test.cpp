/*
 * Tests TForm1: its fixed design and centred placement, that the Start button calls button1_click
 * and a close calls form_close, and that it registers in a FormRegistry as the main form and
 * leaves it when destroyed.
 */
#include "ui/main_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>
#include <QTest>

namespace inxbld::ui {
namespace {

TEST(MainWindowTest, MatchesItsDesign) {
  uiport::FormRegistry registry;
  TForm1 window({}, registry);
  window.ShowCentred();
  EXPECT_EQ(window.windowTitle(), "Rebuild Indexes ");
  // Equal minimum and maximum sizes hold the window at 292 by 166.
  EXPECT_EQ(window.size(), QSize(292, 166));
  EXPECT_EQ(window.minimumSize(), window.maximumSize());  // not resizable
  EXPECT_FALSE(window.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
  EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
  EXPECT_EQ(window.font().pixelSize(), 11);
  EXPECT_EQ(window.Button1()->text(), "Start");
  EXPECT_EQ(window.Button1()->geometry(), QRect(108, 70, 75, 25));
  const QRect screen = window.screen()->geometry();
  // Centring divides the screen size minus the window's own by two, in integers.
  EXPECT_EQ(window.x(), (screen.width() - 292) / 2);
  EXPECT_EQ(window.y(), (screen.height() - 166) / 2);
  EXPECT_EQ(registry.MainForm(), &window.Bound());
  EXPECT_EQ(window.Bound().ClassName(), "TForm1");
}

TEST(MainWindowTest, StartRunsTheClickHandlerAndClosingTheCloseHandler) {
  uiport::FormRegistry registry;
  int starts = 0, closes = 0;
  bool enabled_during_run = true;
  TForm1 window({.button1_click =
                     [&](TForm1& w) {
                       ++starts;
                       w.setEnabled(false);  // the shell disables the window for the run
                       enabled_during_run = w.isEnabled();
                       // close() returns false while the click handler runs.
                       EXPECT_FALSE(w.close());  // the user cannot close it meanwhile
                       w.setEnabled(true);
                     },
                 .form_close = [&](TForm1&) { ++closes; }},
                registry);
  window.show();
  QTest::mouseClick(window.Button1(), Qt::LeftButton);
  EXPECT_EQ(starts, 1);
  EXPECT_FALSE(enabled_during_run);
  // form_close runs only once close() is called and succeeds.
  EXPECT_EQ(closes, 0);
  EXPECT_TRUE(window.close());
  EXPECT_EQ(closes, 1);
}

TEST(MainWindowTest, LeavesTheRegistryWhenDestroyed) {
  uiport::FormRegistry registry;
  {
    TForm1 window({}, registry);
    EXPECT_EQ(registry.Forms().size(), 1u);
  }
  EXPECT_TRUE(registry.Forms().empty());
  EXPECT_EQ(registry.MainForm(), nullptr);
}

}  // namespace
}  // namespace inxbld::ui
