/*
 * Builds, places and runs the modal message dialog. BuildMessageForm measures the font, the text
 * and the button captions, hands the numbers to LayOutMessageForm, and creates a MessageLabel and
 * one QPushButton per requested kind at the rectangles it returns. ShowMessageForm then creates
 * the native window, centres the dialog over the active form, applies the topmost rule and runs
 * exec. The dialog filters its own key events to handle Ctrl+C and Esc. Caption widths sit in one
 * process-wide array that every dialog shares.
 */
#include "ui/message_form.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <algorithm>

#include "ui/ansi_text.h"
#include "ui/application.h"
#include "ui/clipboard.h"
#include "uiport/text_resources.h"
#include "util/center_form.h"

namespace inxbld::ui {
namespace {

// Indexed by ButtonKind; 0 means not measured yet, so a measured width is never 0 because of the
// added padding.
std::array<int, kButtonKindCount> caption_widths{};

constexpr int kCaptionPadding = 8;

bool RightToLeft() { return QGuiApplication::layoutDirection() == Qt::RightToLeft; }

// The caption's width + 8, measured once per kind per process.
int CaptionWidth(ButtonKind kind, const QFont& font) {
  // A reference, so the first measurement is written straight into the shared cache. Later dialogs
  // reuse that width even when their font differs.
  int& cached = caption_widths[static_cast<int>(kind)];
  if (cached == 0) {
    const QString caption = FromAnsi(uiport::ResourceText(InfoOf(kind).caption_id));
    int flags = Qt::AlignLeft | Qt::TextSingleLine | Qt::TextShowMnemonic;
    if (RightToLeft()) flags |= Qt::TextForceRightToLeft;
    // TextShowMnemonic hides the "&", so "&Yes" is measured as "Yes"; then 8 is added.
    cached = QFontMetrics(font).boundingRect(QRect(), flags, caption).width() + kCaptionPadding;
  }
  return cached;
}

QSize ScreenSize() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  // Without a screen the size is 0 x 0, so the text wraps at width 0 and the form is placed at
  // negative coordinates.
  return screen != nullptr ? screen->geometry().size() : QSize(0, 0);
}

}  // namespace

MessageLabel::MessageLabel(QWidget* parent) : QLabel(parent) {}

// BuildMessageForm measures with these flags and paintEvent draws with them, which keeps the
// painted text inside the measured rectangle.
int MessageLabel::DrawFlags(bool right_to_left) {
  int flags = Qt::TextWordWrap | Qt::TextExpandTabs | Qt::AlignTop;
  flags |= right_to_left ? (Qt::AlignRight | Qt::TextForceRightToLeft) : Qt::AlignLeft;
  return flags;
}

void MessageLabel::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  painter.setFont(font());
  painter.setPen(palette().color(QPalette::WindowText));
  painter.drawText(rect(), DrawFlags(layoutDirection() == Qt::RightToLeft), text());
}

TMessageForm::TMessageForm(QWidget* popup_parent, uiport::FormRegistry& registry)
    : QDialog(popup_parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
  setObjectName("MessageForm");
  bound_ = std::make_unique<BoundForm>(this, "TMessageForm", "DatMessageForm_Unit", "",
                                       registry);
}

TMessageForm::~TMessageForm() { bound_.reset(); }

// The close box and any other reject path end the dialog with Cancel's modal result, whatever
// buttons exist.
void TMessageForm::reject() { done(InfoOf(ButtonKind::kCancel).modal_result); }

bool TMessageForm::HandleKey(const QKeyEvent& key) {
  // Ctrl+C: exactly Ctrl held (the keypad flag does not count), no mouse button.
  const Qt::KeyboardModifiers modifiers = key.modifiers() & ~Qt::KeypadModifier;
  if (key.key() == Qt::Key_C && modifiers == Qt::ControlModifier &&
      QGuiApplication::mouseButtons() == Qt::NoButton) {
    RunGuarded(bound_.get(), [this] { CopyToClipboard(MessageFormText(*this)); });
    return false;  // the key goes on as usual
  }
  if (key.key() == Qt::Key_Escape && modifiers == Qt::NoModifier) {
    // When the set has no Cancel, No or OK, cancel_button_ stays null; Esc then does nothing but
    // is still consumed.
    if (cancel_button_ != nullptr) cancel_button_->click();
    return true;  // never the framework's own Esc handling
  }
  return false;
}

bool TMessageForm::eventFilter(QObject* watched, QEvent* event) {
  // Key preview: every key pressed in the dialog, whichever control has the focus (a control's
  // keys that it does not use itself reach the dialog).
  if (watched == this && event->type() == QEvent::KeyPress) {
    if (HandleKey(*static_cast<QKeyEvent*>(event))) return true;
  }
  return QDialog::eventFilter(watched, event);
}

CharSize AverageCharSize(const QFont& font) {
  static const QString kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  const QFontMetrics metrics(font);
  // Integer division truncates: letters 364 pixels wide in total give a width of 7.
  return {metrics.horizontalAdvance(kLetters) / 52, metrics.height()};
}

std::unique_ptr<TMessageForm> BuildMessageForm(const std::string& text, DialogType type,
                                               const ButtonSet& buttons,
                                               uiport::FormRegistry& registry) {
  // 1. The form, its font and colour; it previews its children's keys.
  auto form = std::make_unique<TMessageForm>(QApplication::activeWindow(), registry);
  const bool rtl = RightToLeft();
  form->setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
  QFont font("Arial");
  font.setPointSize(9);
  form->setFont(font);
  QPalette palette = form->palette();
  // The background takes the palette's Base colour instead of the usual Window colour.
  palette.setColor(QPalette::Window, palette.color(QPalette::Base));
  form->setPalette(palette);
  form->setAutoFillBackground(true);

  // 2-6. Measurements and layout.
  const CharSize chars = AverageCharSize(font);
  const std::vector<ButtonKind> kinds = buttons.InOrder();
  int widest_caption = 0;
  for (ButtonKind k : kinds) widest_caption = std::max(widest_caption, CaptionWidth(k, font));
  const QSize screen = ScreenSize();
  const QString shown = DisplayText(text);
  // The height of 0 leaves only the width bound: half the screen, 960 on a 1920-pixel screen.
  // Lines wrap at that width, and the rectangle's height grows with the line count.
  const QRect measured = QFontMetrics(font).boundingRect(
      QRect(0, 0, screen.width() / 2, 0), MessageLabel::DrawFlags(rtl), shown);
  MessageLayoutInput in;
  in.char_width = chars.width;
  in.char_height = chars.height;
  in.text_width = measured.width();
  in.text_height = measured.height();
  in.widest_caption = widest_caption;
  in.button_count = static_cast<int>(kinds.size());
  in.screen_width = screen.width();
  in.screen_height = screen.height();
  in.right_to_left = rtl;
  // The layout is kept on the form so that Layout() can report it after construction.
  form->layout_ = LayOutMessageForm(in);
  const MessageLayout& layout = form->layout_;
  form->setFixedSize(layout.client_width, layout.client_height);
  // This screen-centred position is provisional; ShowMessageForm moves the dialog over the active
  // form.
  form->move(layout.left, layout.top);

  // 8. Caption.
  form->caption_ = DialogCaption(type);
  form->setWindowTitle(FromAnsi(form->caption_));

  // 9. The text label.
  form->text_ = text;
  auto* label = new MessageLabel(form.get());
  label->setObjectName("Message");
  label->setWordWrap(true);
  label->setTextFormat(Qt::PlainText);
  label->setText(shown);
  label->setGeometry(layout.label.left, layout.label.top, layout.label.width,
                     layout.label.height);
  form->message_ = label;

  // 11-12. Buttons, left to right in table order; none is the default button.
  const ButtonKind cancel_kind = CancelButtonOf(buttons);
  for (size_t i = 0; i < kinds.size(); ++i) {
    const ButtonKindInfo& info = InfoOf(kinds[i]);
    const std::string& caption = uiport::ResourceText(info.caption_id);
    auto* button = new QPushButton(FromAnsi(caption), form.get());
    button->setObjectName(QString::fromLatin1(info.component_name.data(),
                                              static_cast<qsizetype>(info.component_name.size())));
    button->setAutoDefault(false);
    button->setDefault(false);
    const uiport::Rect& r = layout.buttons[i];
    button->setGeometry(r.left, r.top, r.width, r.height);
    if (kinds[i] == cancel_kind) form->cancel_button_ = button;
    if (kinds[i] != ButtonKind::kHelp) {
      TMessageForm* dialog = form.get();
      const int result = info.modal_result;
      // Using the dialog as the connection context drops the connection when the dialog is
      // destroyed.
      QObject::connect(button, &QPushButton::clicked, dialog, [dialog, result] {
        dialog->done(result);
      });
    }
    // Help: the product ships no help file, so the request has nowhere to go and the dialog
    // simply stays open.
    form->buttons_.push_back({kinds[i], button, caption});
  }
  form->installEventFilter(form.get());
  form->bound_->Refresh();
  return form;
}

QWidget* ApplyTopmostRule(QWidget* dialog, const uiport::FormRegistry& registry) {
  const uiport::Form* active = registry.ActiveForm();
  const uiport::Form* main = registry.MainForm();
  // Here nothing changes and the dialog keeps its pop-up parent.
  if (active == nullptr || main == nullptr || !active->StayOnTop()) return nullptr;

  QWidget* target = dialog;
  const auto* active_bound = dynamic_cast<const BoundForm*>(active);
  const auto* main_bound = dynamic_cast<const BoundForm*>(main);
  // A window is moved instead of the dialog only when both forms are BoundForms with windows on
  // different screens.
  if (active_bound != nullptr && main_bound != nullptr && active_bound->Window() != nullptr &&
      main_bound->Window() != nullptr) {
    const QScreen* active_screen = active_bound->Window()->screen();
    const QScreen* main_screen = main_bound->Window()->screen();
    if (active_screen != main_screen) target = active_bound->Window();
  }
  // No owner (the desktop's), stay on top, same place and size.
  const bool was_visible = target->isVisible();
  const QRect geometry = target->geometry();
  // setParent hides the widget and may move it, so visibility and geometry are saved beforehand
  // and restored afterwards.
  target->setParent(nullptr, target->windowFlags() | Qt::WindowStaysOnTopHint);
  target->setGeometry(geometry);
  if (was_visible) target->show();
  return target;
}

int ShowMessageForm(const std::string& text, DialogType type, const ButtonSet& buttons,
                    uiport::FormRegistry& registry) {
  std::unique_ptr<TMessageForm> form = BuildMessageForm(text, type, buttons, registry);
  // Creating the native window first lets the frame size enter the centring that follows.
  form->winId();  // the platform window exists: its frame counts in the placement
  form->Bound().Refresh();
  SyncScreenState(registry);
  util::CenterOverActiveForm(registry, form->Bound());
  // This runs before exec, so a dialog made topmost here is shown without an owner.
  ApplyTopmostRule(form.get(), registry);
  // The unique_ptr deletes the dialog when this function returns or unwinds.
  return form->exec();  // the form is freed however this ends
}

void ShowAppMessage(const std::string& text, uiport::FormRegistry& registry) {
  // The modal result is ignored; with only OK it is always 1 or, through the close box, 2.
  ShowMessageForm(text, DialogType::kCustom, ButtonSet{ButtonKind::kOK}, registry);
}

std::string MessageFormText(const TMessageForm& form) {
  std::vector<std::string> captions;
  for (const TMessageForm::Button& b : form.Buttons()) captions.push_back(b.caption);
  return ComposeMessageFormText(form.AnsiCaption(), form.AnsiText(), captions);
}

const std::array<int, kButtonKindCount>& CaptionWidthCache() { return caption_widths; }

// Every later build measures each caption again.
void TEST_ResetCaptionWidthCache() { caption_widths.fill(0); }

}  // namespace inxbld::ui
