/*
 * Drives QtProgressWindow against a live offscreen form. It checks the form's design, how the
 * bar's maximum and position move as table and index names arrive, the immediate repaint on each
 * update, and how byte names are turned into text. Each test gets a fresh registry and window from
 * the fixture, and the window's form is already visible when a test starts.
 */
#include "ui/progress_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QTest>

namespace inxbld::ui {
namespace {

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
 public:
  int paints = 0;

 protected:
  // Only counts, and forwards to the base filter so the paint still reaches the form.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return QObject::eventFilter(watched, event);
  }
};

class ProgressWindowTest : public ::testing::Test {
 protected:
  uiport::FormRegistry registry_;
  // Declared after registry_, so the registry it is handed is built first and destroyed last.
  QtProgressWindow window_{registry_};
};

TEST_F(ProgressWindowTest, MatchesItsDesign) {
  TDatProgProgressFrm& f = window_.Form();
  EXPECT_TRUE(f.isVisible());
  EXPECT_EQ(f.windowTitle(), "Index Building Status");
  EXPECT_EQ(f.size(), QSize(437, 106));
  EXPECT_FALSE(f.windowFlags().testFlag(Qt::WindowCloseButtonHint));
  EXPECT_FALSE(f.windowFlags().testFlag(Qt::WindowSystemMenuHint));
  EXPECT_EQ(f.font().pixelSize(), 13);
  EXPECT_EQ(f.Panel2()->geometry(), QRect(0, 0, 437, 106));
  EXPECT_EQ(f.HebLabel1()->text(), "Table Name");
  EXPECT_EQ(f.HebLabel1()->pos(), QPoint(12, 13));
  EXPECT_EQ(f.HebLabel2()->geometry(), QRect(12, 35, 51, 16));
  EXPECT_EQ(f.TableNameLbl()->pos(), QPoint(94, 13));
  EXPECT_EQ(f.TableNameLbl()->text(), "TableNameLbl");
  EXPECT_EQ(f.Indexnamelbl()->text(), "Indexnamelbl");
  EXPECT_EQ(f.VlrProgressBar1()->geometry(), QRect(12, 72, 409, 19));
  EXPECT_EQ(f.VlrProgressBar1()->maximum(), 100);
  EXPECT_EQ(f.VlrProgressBar1()->value(), 0);
  EXPECT_FALSE(f.close());  // the user cannot close it
}

TEST_F(ProgressWindowTest, EmptyNamesShowTheWindowWithoutStepping) {
  window_.Form().hide();
  // The form is hidden first so that the call can be seen showing it again.
  window_.ShowProgress("", "");
  EXPECT_TRUE(window_.Form().isVisible());
  EXPECT_EQ(window_.Form().VlrProgressBar1()->value(), 0);
  EXPECT_EQ(window_.Form().TableNameLbl()->text(), "");  // the first update clears them
  EXPECT_EQ(window_.Form().Indexnamelbl()->text(), "");
}

TEST_F(ProgressWindowTest, MaximumAndSteps) {
  window_.SetProgressMax(10);
  window_.AddProgressMax(3);
  EXPECT_EQ(window_.Form().VlrProgressBar1()->maximum(), 13);
  window_.ShowProgress("CUSTOMER.ADT", "PRIMARY");
  window_.ShowProgress("CUSTOMER.ADT", "NAME");
  EXPECT_EQ(window_.Form().VlrProgressBar1()->value(), 2);
  EXPECT_EQ(window_.Form().TableNameLbl()->text(), "CUSTOMER.ADT");
  EXPECT_EQ(window_.Form().Indexnamelbl()->text(), "NAME");
  for (int i = 0; i < 20; ++i) window_.ShowProgress("T", "I");
  EXPECT_EQ(window_.Form().VlrProgressBar1()->value(), 13);  // full, not beyond
  window_.SetProgressPosition(0);
  window_.SetProgressMax(2);
  // A non-empty table name with an empty index name still steps once from the reset position.
  window_.ShowProgress("ORDERS.ADT", "");
  EXPECT_EQ(window_.Form().VlrProgressBar1()->value(), 1);
  EXPECT_EQ(window_.Form().Indexnamelbl()->text(), "");
}

TEST_F(ProgressWindowTest, TwoTablesOfThreeAndTwoIndexesFillTheBar) {
  window_.ShowProgress("", "");
  window_.SetProgressMax(5);
  for (const char* index : {"A", "B", "C"}) window_.ShowProgress("ONE.ADT", index);
  for (const char* index : {"D", "E"}) {
    // This runs before each of the second table's updates, so only the fifth update may fill the
    // bar.
    EXPECT_LT(window_.Form().VlrProgressBar1()->value(), 5);
    window_.ShowProgress("TWO.ADT", index);
  }
  EXPECT_EQ(window_.Form().VlrProgressBar1()->value(), 5);
  EXPECT_EQ(window_.Bar().Position(), window_.Bar().Max());
}

TEST_F(ProgressWindowTest, EveryUpdateRepaintsAtOnce) {
  // Flushes the paints left over from showing the form, so that only the two updates below are
  // counted.
  QApplication::processEvents();
  PaintCounter counter;
  window_.Form().installEventFilter(&counter);
  // No return to the message loop in between, as during a run.
  window_.ShowProgress("CUSTOMER.ADT", "PRIMARY");
  const int after_first = counter.paints;
  window_.ShowProgress("CUSTOMER.ADT", "NAME");
  window_.Form().removeEventFilter(&counter);
  EXPECT_GE(after_first, 1);
  // A further rise shows that the second update painted as well, not only the first.
  EXPECT_GT(counter.paints, after_first);
}

TEST_F(ProgressWindowTest, NamesAreShownInTheCodePage) {
  // The names are single bytes above 0x7F. The expectations show them turned into the given
  // characters rather than read as UTF-8.
  window_.ShowProgress("Caf\xE9.ADT", "\x80");
  EXPECT_EQ(window_.Form().TableNameLbl()->text(), QString::fromUtf8("Caf\u00E9.ADT"));
  EXPECT_EQ(window_.Form().Indexnamelbl()->text(), QString::fromUtf8("\u20AC"));
}

}  // namespace
}  // namespace inxbld::ui
