/*
 * Exercises QtUserInterface end to end on real dialogs. It covers the caption, icon, text and
 * buttons of each standard message, where the information box is placed, the remote-session
 * notice, the lifetime of progress windows and the busy cursor. Each show call blocks in its own
 * modal loop, so each test first schedules RecordAndClose or WhenModalShown to inspect and dismiss
 * the dialog once it appears.
 */
#include "ui/qt_user_interface.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTest>

#include "ui/main_window.h"
#include "ui/message_form.h"
#include "ui/modal_helper.h"
#include "ui/progress_window.h"
#include "ui/standard_message_box.h"

namespace inxbld::ui {
namespace {

// Holds what RecordAndClose saw on the dialog, to be compared after the blocking call returns.
struct Shown {
  QString title, text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QRect geometry;
  QStringList buttons;
};

// Records the next modal box and closes it with its OK button.
void RecordAndClose(Shown* shown) {
  testing::WhenModalShown([shown](QWidget* w) {
    shown->title = w->windowTitle();
    shown->geometry = w->frameGeometry();
    for (QAbstractButton* b : w->findChildren<QAbstractButton*>()) shown->buttons << b->text();
    // Standard boxes are read through QMessageBox. Any other dialog is expected to hold a QLabel
    // named Message and a push button named OK.
    if (auto* box = qobject_cast<QMessageBox*>(w)) {
      shown->text = box->text();
      shown->icon = box->icon();
      box->button(QMessageBox::Ok)->click();
    } else if (auto* label = w->findChild<QLabel*>("Message")) {
      shown->text = label->text();
      w->findChild<QPushButton*>("OK")->click();
    }
  });
}

class QtUserInterfaceTest : public ::testing::Test {
 protected:
  // Closes anything a failed test left open, so it cannot be taken for the next modal dialog.
  void TearDown() override { QApplication::closeAllWindows(); }
  uiport::FormRegistry registry_;
  std::vector<std::string> opened_;
  // ui_ is declared last, so the registry and opened_ exist before it and outlive it. Any URL it
  // is asked to open is only recorded.
  QtUserInterface ui_{registry_, [this](const std::string& url) { opened_.push_back(url); }};
};

TEST_F(QtUserInterfaceTest, StandardBoxesHaveTheirCaptionsAndIcons) {
  struct Case {
    std::function<void(uiport::UserInterface&)> show;
    const char* title;
    QMessageBox::Icon icon;
    const char* text;
  };
  const Case cases[] = {
      {[](auto& ui) { ui.ShowErrorMessage("Table in use"); }, "Error", QMessageBox::Critical,
       "Table in use"},
      {[](auto& ui) { ui.ShowCaptionedErrorMessage("Ads Exception Error", "5132"); },
       "Ads Exception Error", QMessageBox::Critical, "5132"},
      {[](auto& ui) { ui.ShowPlainMessage("Completed Successfully"); }, "VlrBldInx",
       QMessageBox::NoIcon, "Completed Successfully"},
      {[](auto& ui) { ui.ShowPlainMessage("Error in Indexes Rebuild "); }, "VlrBldInx",
       QMessageBox::NoIcon, "Error in Indexes Rebuild "},
      {[](auto& ui) { ui.ShowInformationMessage("Ooopppsss\x85\n\r\n\rlost"); }, "Information",
       QMessageBox::Information, "Ooopppsss\u2026\n\nlost"},
  };
  for (const Case& c : cases) {
    Shown shown;
    RecordAndClose(&shown);
    c.show(ui_);
    EXPECT_EQ(shown.title, c.title);
    EXPECT_EQ(shown.icon, c.icon) << c.text;
    EXPECT_EQ(shown.text, QString::fromUtf8(c.text));
    // Every standard box must carry exactly one button, OK.
    EXPECT_EQ(shown.buttons, QStringList{"OK"});
  }
}

TEST_F(QtUserInterfaceTest, TheInformationBoxIsCentredOverTheActiveForm) {
  TForm1 main({}, registry_);
  main.move(20, 30);
  main.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
  Shown shown;
  RecordAndClose(&shown);
  ui_.ShowInformationMessage("centred");
  const QPoint client = main.geometry().topLeft();
  const QRect frame = main.frameGeometry();
  // The box is centred on the client origin plus half the frame size, not on the frame's own
  // centre.
  EXPECT_EQ(shown.geometry.left(), client.x() + frame.width() / 2 - shown.geometry.width() / 2);
  EXPECT_EQ(shown.geometry.top(), client.y() + frame.height() / 2 - shown.geometry.height() / 2);
}

TEST_F(QtUserInterfaceTest, AppMessageAndNoticeThroughThePort) {
  Shown shown;
  RecordAndClose(&shown);
  ui_.ShowAppMessage("Cannot connect");
  EXPECT_EQ(shown.title, "VlrBldInx");
  EXPECT_EQ(shown.text, "Cannot connect");

  testing::WhenModalShown([](QWidget* w) {
    EXPECT_EQ(w->windowTitle(), "Message");
    w->findChild<QPushButton*>("Button1")->click();
  });
  ui_.ShowRemoteSessionNotice();
  // Closing the notice with its button must open no URL.
  EXPECT_TRUE(opened_.empty());
}

TEST_F(QtUserInterfaceTest, ProgressWindowAndBusyCursor) {
  {
    std::unique_ptr<uiport::ProgressWindow> progress = ui_.CreateProgressWindow();
    auto* window = dynamic_cast<QtProgressWindow*>(progress.get());
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->Form().isVisible());
    EXPECT_EQ(registry_.Forms().size(), 1u);
  }
  EXPECT_TRUE(registry_.Forms().empty());  // freed with its handle

  ui_.SetBusyCursor(true);
  // The second call must not stack a second override, since a single false call below clears the
  // cursor.
  ui_.SetBusyCursor(true);
  ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
  ui_.SetBusyCursor(false);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

}  // namespace
}  // namespace inxbld::ui
