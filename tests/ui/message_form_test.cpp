/*
 * Tests the message dialog BuildMessageForm makes: its size from MessageLayout and the font's
 * average character size, wrapping at half the screen, the result Esc, the close box and the
 * buttons end exec with, Ctrl+C copying the dialog as text in the active code page, the cached
 * caption widths, placement and the topmost rule relative to the active form, right-to-left
 * alignment, and exceptions from event handlers reaching the application exception handler. The
 * tests share one FormRegistry per fixture, and TearDown closes every window.
 */
#include "ui/message_form.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QScreen>
#include <QTest>

#include "log/event_service.h"
#include "ui/ansi_text.h"
#include "ui/main_window.h"
#include "ui/modal_helper.h"
#include "uiport/exception.h"
#include "uiport/text_resources.h"

namespace inxbld::ui {
namespace {

class MessageFormTest : public ::testing::Test {
 protected:
  // Closes any window a test left open so none stays on screen for the next test.
  void TearDown() override { QApplication::closeAllWindows(); }

  std::unique_ptr<TMessageForm> Build(const std::string& text,
                                      ButtonSet buttons = {ButtonKind::kOK}) {
    // Every dialog is of type kCustom and has OK alone unless buttons are given.
    return BuildMessageForm(text, DialogType::kCustom, buttons, registry_);
  }

  uiport::FormRegistry registry_;
};

TEST_F(MessageFormTest, AShortTextGivesTheMinimumWidthAndTheLabelKeepsItsOwn) {
  auto form = Build("Hi");
  const MessageLayout& l = form->Layout();
  // The test relies on the buttons being narrower than 120, so the 120 minimum decides the width.
  ASSERT_LT(l.button_group_width, 120);
  EXPECT_EQ(form->width(), 120 + 2 * l.horizontal_margin);
  EXPECT_LT(form->Message()->width(), 120);
  const QRect hi = QFontMetrics(form->font())
                       .boundingRect(QRect(0, 0, 1000, 0), MessageLabel::DrawFlags(false), "Hi");
  // The label keeps the width of its own text rather than stretching to the form.
  EXPECT_EQ(form->Message()->width(), hi.width());
  EXPECT_EQ(form->Message()->objectName(), "Message");
  EXPECT_EQ(form->windowTitle(), "VlrBldInx");
}

TEST_F(MessageFormTest, SizeFollowsTheLayoutRule) {
  auto form = Build("The table list could not be loaded.\r\nThe tool is older than the database.");
  const MessageLayout& l = form->Layout();
  const CharSize chars = AverageCharSize(form->font());
  // MulDiv(8, w, 4) is twice the average character width; MulDiv(8, h, 8) is one average height.
  EXPECT_EQ(l.horizontal_margin, MulDiv(8, chars.width, 4));
  EXPECT_EQ(l.vertical_margin, MulDiv(8, chars.height, 8));
  // Width is the larger of the label and 120 plus a margin on each side; height stacks label,
  // buttons, spacing and two margins.
  EXPECT_EQ(form->width(), std::max(form->Message()->width(), 120) + 2 * l.horizontal_margin);
  EXPECT_EQ(form->height(), form->Message()->height() + l.button_height + l.vertical_spacing +
                                2 * l.vertical_margin);
  // The CRLF splits the text into exactly two lines, so the label is two line heights tall.
  EXPECT_EQ(form->Message()->height(), 2 * QFontMetrics(form->font()).height());
  // Started centred on the screen.
  const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
  // Each size is halved separately in integers before subtracting.
  EXPECT_EQ(form->x(), screen.width() / 2 - form->width() / 2);
  EXPECT_EQ(form->y(), screen.height() / 2 - form->height() / 2);
}

TEST_F(MessageFormTest, ALongLineWrapsAtHalfTheScreen) {
  // Twelve nine-letter words with a space after each make 120 characters, and text += text + text
  // triples that to 360 with no line break.
  const std::string words(60, 'w');
  std::string text;
  for (int i = 0; i < 12; ++i) text += words.substr(0, 9) + " ";
  text += text + text;
  auto form = Build(text);
  const int half_screen = QGuiApplication::primaryScreen()->geometry().width() / 2;
  EXPECT_LE(form->Message()->width(), half_screen);
  // Wrapping must use most of the allowed width: above three quarters of half the screen.
  EXPECT_GT(form->Message()->width(), half_screen * 3 / 4);
  EXPECT_GT(form->Message()->height(), QFontMetrics(form->font()).height());
}

TEST_F(MessageFormTest, TabsAreExpandedWhenMeasured) {
  auto plain = Build("abcdefghijklmnopqrstuvwxyz ab");
  auto tabbed = Build("abcdefghijklmnopqrstuvwxyz\tab");
  // Both texts have the same length; only the tab in place of a space makes the label wider, so
  // the tab is measured at its expanded width.
  EXPECT_GT(tabbed->Message()->width(), plain->Message()->width());
}

TEST_F(MessageFormTest, EscPressesOKAndTheCloseBoxCancels) {
  auto form = Build("Esc");
  // With OK alone the cancel button is OK, so Esc ends exec with 1, while the close box gives 2.
  ASSERT_EQ(form->CancelButton(), form->Buttons()[0].widget);
  testing::WhenModalShown([](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); });
  EXPECT_EQ(form->exec(), 1);

  auto closed = Build("close box");
  testing::WhenModalShown([](QWidget* w) { w->close(); });
  EXPECT_EQ(closed->exec(), 2);
}

TEST_F(MessageFormTest, ButtonsEndTheDialogWithTheirResultButHelpDoesNot) {
  auto form = Build("Which?", {ButtonKind::kYes, ButtonKind::kNo, ButtonKind::kHelp});
  ASSERT_EQ(form->Buttons().size(), 3u);
  // With Yes, No and Help, No is the cancel button.
  EXPECT_EQ(form->CancelButton()->objectName(), "No");
  for (const TMessageForm::Button& b : form->Buttons()) {
    // No button is default or auto-default.
    EXPECT_FALSE(b.widget->isDefault());
    EXPECT_FALSE(b.widget->autoDefault());
  }
  QPushButton* help = form->Buttons()[2].widget;
  QPushButton* yes = form->Buttons()[0].widget;
  EXPECT_EQ(help->text(), "&Help");
  // Help is clicked first and must leave the dialog open; Yes then ends it with 6.
  testing::WhenModalShown([help, yes](QWidget* w) {
    help->click();
    EXPECT_TRUE(w->isVisible());
    yes->click();
  });
  EXPECT_EQ(form->exec(), 6);
}

TEST_F(MessageFormTest, CtrlCCopiesTheDialogAsText) {
  auto form = Build("Table CUSTOMER.ADT is in use");
  form->show();
  QGuiApplication::clipboard()->setText("before");
  QTest::keyClick(form->Buttons()[0].widget, Qt::Key_C, Qt::ControlModifier);
  // The copy is framed by dashed lines with CRLF ends: the caption, the message, then the OK
  // caption followed by three spaces.
  const std::string d = "---------------------------\r\n";
  EXPECT_EQ(ToAnsi(QGuiApplication::clipboard()->text()),
            d + "VlrBldInx\r\n" + d + "Table CUSTOMER.ADT is in use\r\n" + d + "OK   \r\n" + d);
  // MessageFormText builds the same text directly, without the clipboard.
  EXPECT_EQ(MessageFormText(*form), ToAnsi(QGuiApplication::clipboard()->text()));
  // Copying leaves the dialog open.
  EXPECT_TRUE(form->isVisible());
}

TEST_F(MessageFormTest, OtherModifiersCopyNothing) {
  auto form = Build("M");
  form->show();
  const Qt::KeyboardModifiers others[] = {Qt::ControlModifier | Qt::ShiftModifier,
                                          Qt::AltModifier, Qt::NoModifier,
                                          Qt::ControlModifier | Qt::AltModifier};
  // Only Ctrl alone copies: Ctrl+Shift, Alt, no modifier and Ctrl+Alt leave the clipboard as set.
  for (Qt::KeyboardModifiers m : others) {
    QGuiApplication::clipboard()->setText("untouched");
    QTest::keyClick(form->Buttons()[0].widget, Qt::Key_C, m);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "untouched") << m.toInt();
  }
}

TEST_F(MessageFormTest, TheCopyKeepsBytesOfTheCodePage) {
  // Bytes above 0x7F in the message must come back as the same bytes once the clipboard's Unicode
  // text is converted back.
  auto form = Build("Caf\xE9 \x85 \x80");
  form->show();
  // Here the key goes to the form itself rather than to a button.
  QTest::keyClick(form.get(), Qt::Key_C, Qt::ControlModifier);
  EXPECT_NE(ToAnsi(QGuiApplication::clipboard()->text()).find("Caf\xE9 \x85 \x80\r\n"),
            std::string::npos);
}

TEST_F(MessageFormTest, HebrewTextsAreShownAndCopiedInTheirCodePage) {
  // The page is switched to 1255 before building, so the message bytes decode as Hebrew, and set
  // back to 1252 before any expectation runs.
  uiport::TextResources::Process().Replace(kAnsiCodePageId, "1255");
  auto form = Build("\xF9\xEC\xE5\xED");  // shin lamed vav final-mem
  const QString shown = form->Message()->text();
  form->show();
  QTest::keyClick(form.get(), Qt::Key_C, Qt::ControlModifier);
  const QString copied = QGuiApplication::clipboard()->text();
  uiport::TextResources::Process().Replace(kAnsiCodePageId, "1252");
  // Converted with the now-active 1252 page, the four Hebrew letters have no bytes and become four
  // '?'.
  const std::string bytes = ToAnsi(copied);
  EXPECT_EQ(shown, QString::fromUtf8("\u05E9\u05DC\u05D5\u05DD"));
  EXPECT_TRUE(copied.contains(QString::fromUtf8("\u05E9\u05DC\u05D5\u05DD\r\n")));
  EXPECT_EQ(ToAnsi(copied, AnsiCodePage::kWindows1255), MessageFormText(*form));
  EXPECT_NE(bytes.find("????\r\n"), std::string::npos);  // no Hebrew in Windows-1252
}

TEST_F(MessageFormTest, CaptionWidthsAreMeasuredOnceAndKept) {
  // Clears the process-wide caption width cache so the first Build measures OK again.
  TEST_ResetCaptionWidthCache();
  auto first = Build("a");
  const int ok_width = CaptionWidthCache()[static_cast<int>(ButtonKind::kOK)];
  const int single_line = Qt::AlignLeft | Qt::TextSingleLine | Qt::TextShowMnemonic;
  // The stored width is the single-line caption's bounding width plus 8; Cancel, not on the form,
  // stays 0.
  EXPECT_EQ(ok_width, QFontMetrics(first->font()).boundingRect(QRect(), single_line, "OK").width() + 8);
  EXPECT_EQ(CaptionWidthCache()[static_cast<int>(ButtonKind::kCancel)], 0);

  // A caption replaced later is not measured again.
  uiport::TextResources::Process().Replace(uiport::text_id::kButtonOK,
                                           std::string(60, 'W'));
  // The 60-character caption is not measured because OK already has a cached width, so the second
  // form's buttons stay as wide as the first's.
  auto second = Build("a");
  uiport::TextResources::Process().Replace(uiport::text_id::kButtonOK, "OK");
  EXPECT_EQ(CaptionWidthCache()[static_cast<int>(ButtonKind::kOK)], ok_width);
  EXPECT_EQ(second->Layout().button_width, first->Layout().button_width);
}

TEST_F(MessageFormTest, ALongCaptionWidensTheButtons) {
  // The long caption is set after a cache reset and before the form is built, so it is measured;
  // the reset afterwards makes later tests measure the normal caption.
  TEST_ResetCaptionWidthCache();
  uiport::TextResources::Process().Replace(uiport::text_id::kButtonYesToAll,
                                           std::string(40, 'W'));
  auto form = Build("a", {ButtonKind::kOK, ButtonKind::kYesToAll});
  uiport::TextResources::Process().Replace(uiport::text_id::kButtonYesToAll, "Yes to &All");
  TEST_ResetCaptionWidthCache();
  const int single_line = Qt::AlignLeft | Qt::TextSingleLine | Qt::TextShowMnemonic;
  const int expected =
      QFontMetrics(form->font()).boundingRect(QRect(), single_line, QString(40, 'W')).width() + 8;
  // The buttons take the widest caption's width, so OK is as wide as the 40 W's.
  EXPECT_EQ(form->Layout().button_width, expected);
  EXPECT_EQ(form->Buttons()[0].widget->width(), expected);
}

// An active form of 400 x 300 shown at (100, 80), and a main form.
class PlacedMessageFormTest : public MessageFormTest {
 protected:
  // The main form shown and active before each test is the form the dialogs are placed over.
  void SetUp() override {
    main_ = std::make_unique<TForm1>(MainWindowHandlers{}, registry_);
    main_->move(10, 10);
    main_->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main_.get()));
  }
  void TearDown() override {
    // The main form is destroyed before the base TearDown closes the remaining windows.
    main_.reset();
    MessageFormTest::TearDown();
  }
  std::unique_ptr<TForm1> main_;
};

TEST_F(PlacedMessageFormTest, ShowAppMessageCentresOverTheActiveForm) {
  QRect placed;
  // The callback records the dialog's frame and closes it, letting ShowAppMessage return.
  testing::WhenModalShown([&placed](QWidget* w) {
    placed = w->frameGeometry();
    w->close();
  });
  ShowAppMessage("Centred", registry_);
  const QRect frame = main_->frameGeometry();
  const QPoint client = main_->geometry().topLeft();
  // The dialog's top-left is the active form's client top-left plus half its frame size, minus
  // half the dialog's frame size.
  EXPECT_EQ(placed.left(), client.x() + frame.width() / 2 - placed.width() / 2);
  EXPECT_EQ(placed.top(), client.y() + frame.height() / 2 - placed.height() / 2);
}

TEST_F(PlacedMessageFormTest, TopmostOnlyOverAStayOnTopForm) {
  auto ordinary = Build("plain");
  SyncScreenState(registry_);
  // Over an ordinary active form the rule returns nullptr, sets no stay-on-top flag and parents
  // the dialog to the active form.
  EXPECT_EQ(ApplyTopmostRule(ordinary.get(), registry_), nullptr);
  EXPECT_FALSE(ordinary->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_EQ(ordinary->parentWidget(), main_.get());  // pop-up parent: the active form

  // A stay-on-top tool window becomes the active form.
  QWidget tool(nullptr, Qt::Window | Qt::WindowStaysOnTopHint);
  // Binding the tool window to the registry makes it a form the registry can report as active.
  BoundForm tool_form(&tool, "TToolForm", "", "ToolForm", registry_);
  tool.resize(200, 100);
  tool.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&tool));
  auto over_top = Build("on top");
  SyncScreenState(registry_);
  ASSERT_NE(registry_.ActiveForm(), nullptr);
  ASSERT_TRUE(registry_.ActiveForm()->StayOnTop()) << main_->windowFlags().toInt();
  // Over a stay-on-top active form the rule returns the dialog itself, sets the flag and leaves it
  // without a parent.
  EXPECT_EQ(ApplyTopmostRule(over_top.get(), registry_), over_top.get());
  EXPECT_TRUE(over_top->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_EQ(over_top->parentWidget(), nullptr);  // owned by the desktop
}

TEST_F(MessageFormTest, RightToLeftAlignsTheTextToTheRightMargin) {
  // The direction is changed only while building and restored at once; the position set at build
  // time keeps the right-to-left placement.
  QGuiApplication::setLayoutDirection(Qt::RightToLeft);
  auto form = Build("Hi");
  QGuiApplication::setLayoutDirection(Qt::LeftToRight);
  const MessageLayout& l = form->Layout();
  // The label's right edge sits one horizontal margin inside the form's right edge.
  EXPECT_EQ(form->Message()->x(), form->width() - l.horizontal_margin - form->Message()->width());
}

TEST_F(MessageFormTest, AFailingKeyHandlerReachesTheApplicationExceptionHandler) {
  std::vector<std::string> caught;
  // The handler collects each exception's text, marked when a sender came with it; it is reset to
  // empty before the assertions so later tests run without it.
  log::SetApplicationExceptionHandler(
      [&caught](const uiport::Describable* sender, const std::exception& e) {
        caught.push_back(std::string(e.what()) + (sender != nullptr ? " with sender" : ""));
      });
  TForm1 window({.button1_click = [](TForm1&) { throw std::runtime_error("run broke"); },
                 .form_close = {}},
                registry_);
  window.show();
  // The exception from the click handler does not escape mouseClick; it reaches the handler once,
  // with a non-null sender.
  QTest::mouseClick(window.Button1(), Qt::LeftButton);
  log::SetApplicationExceptionHandler({});
  ASSERT_EQ(caught.size(), 1u);
  EXPECT_EQ(caught[0], "run broke with sender");
}

// A window whose event handler fails on a custom event.
class FailingWindow : public QWidget {
 public:
  // A custom event type that only this test sends.
  static constexpr QEvent::Type kFail = QEvent::Type(QEvent::User + 1);

 protected:
  bool event(QEvent* event) override {
    if (event->type() == kFail) throw uiport::Exception("handler failed", "EAccessViolation");
    return QWidget::event(event);
  }
};

TEST_F(MessageFormTest, AnExceptionLeavingAnyEventHandlerIsLoggedNotFatal) {
  std::vector<std::string> caught;
  log::SetApplicationExceptionHandler(
      [&caught](const uiport::Describable* sender, const std::exception& e) {
        // The sender is the uiport::Form bound below, so its class name is reported.
        const auto* form = dynamic_cast<const uiport::Form*>(sender);
        caught.push_back(std::string(e.what()) + " in " + (form ? form->ClassName() : "?"));
      });
  FailingWindow window;
  BoundForm bound(&window, "TFailingForm", "", "FailingForm", registry_);
  QEvent fail(FailingWindow::kFail);
  // A sent event whose handler throws makes sendEvent return false instead of letting the
  // exception out.
  EXPECT_FALSE(QApplication::sendEvent(&window, &fail));
  // The heap event is owned by Qt once posted; it goes through the event loop to the same handler,
  // so both delivery paths log one entry each.
  QApplication::postEvent(&window, new QEvent(FailingWindow::kFail));
  QApplication::processEvents();
  log::SetApplicationExceptionHandler({});
  EXPECT_EQ(caught, (std::vector<std::string>{"handler failed in TFailingForm",
                                              "handler failed in TFailingForm"}));
}

}  // namespace
}  // namespace inxbld::ui
