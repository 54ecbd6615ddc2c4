// The system's own modal message dialog TMessageForm and ShowAppMessage.
//
// BuildMessageForm lays the dialog out from its font ("Arial", 9 points, falling back where the
// system lacks it) by the arithmetic of message_layout.h: the text measured with word breaks at
// half the screen width, buttons sized by the caption-width cache, the form centred on the
// screen. ShowMessageForm then centres it over the active form, applies the topmost rule, shows
// it modally and frees it in every case.
//
// Behaviour of a built dialog:
//  * Ctrl (alone, no mouse button) + C anywhere in it copies MessageFormText to the clipboard;
//    the key still reaches the focused control.
//  * Esc presses the cancel button (Cancel, else No, else OK); the frame's close box ends the
//    dialog with the cancel result 2. No button is the default button.
//  * A button ends the dialog with its modal result; Help does not end it.
//
// Caption-width cache: one width per button kind for the whole process, measured the first time
// a dialog with that kind is built (caption width + 8) and never again.
//
// Texts are ANSI bytes; they are decoded only for showing. Thread safety: user-interface thread.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "ui/bound_form.h"
#include "ui/message_layout.h"
#include "uiport/form_registry.h"

namespace inxbld::ui {

// A label that draws its text with the same flags it was measured with (word breaks, tabs
// expanded), so that what is shown fits the measured rectangle.
class MessageLabel : public QLabel {
 public:
  explicit MessageLabel(QWidget* parent);
  static int DrawFlags(bool right_to_left);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

class TMessageForm : public QDialog {
 public:
  struct Button {
    ButtonKind kind;
    QPushButton* widget;
    std::string caption;  // ANSI, with its "&"
  };

  TMessageForm(QWidget* popup_parent, uiport::FormRegistry& registry);
  ~TMessageForm() override;

  // The label showing the text (component name "Message").
  QLabel* Message() const { return message_; }
  const std::string& AnsiCaption() const { return caption_; }
  const std::string& AnsiText() const { return text_; }
  // In creation order.
  const std::vector<Button>& Buttons() const { return buttons_; }
  QPushButton* CancelButton() const { return cancel_button_; }
  const MessageLayout& Layout() const { return layout_; }
  BoundForm& Bound() { return *bound_; }

  void reject() override;  // the close box: result 2

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  friend std::unique_ptr<TMessageForm> BuildMessageForm(const std::string&, DialogType,
                                                        const ButtonSet&,
                                                        uiport::FormRegistry&);
  // Ctrl+C copies (the key goes on); Esc presses the cancel button. True when the key is used up.
  bool HandleKey(const QKeyEvent& key);

  std::unique_ptr<BoundForm> bound_;
  QLabel* message_ = nullptr;
  std::vector<Button> buttons_;
  QPushButton* cancel_button_ = nullptr;
  std::string caption_, text_;
  MessageLayout layout_;
};

// Average character width (of "A".."Z" "a".."z", integer division by 52) and height of a font.
struct CharSize {
  int width = 0, height = 0;
};
CharSize AverageCharSize(const QFont& font);

// A new, hidden dialog; its pop-up parent is the active window.
std::unique_ptr<TMessageForm> BuildMessageForm(
    const std::string& text, DialogType type, const ButtonSet& buttons,
    uiport::FormRegistry& registry = uiport::FormRegistry::Process());

// Builds, places, shows modally and frees the dialog; returns its modal result.
int ShowMessageForm(const std::string& text, DialogType type, const ButtonSet& buttons,
                    uiport::FormRegistry& registry = uiport::FormRegistry::Process());

// The text under the application's title with one "OK" button.
void ShowAppMessage(const std::string& text,
                    uiport::FormRegistry& registry = uiport::FormRegistry::Process());

// The dialog as plain text (ANSI), as Ctrl+C copies it.
std::string MessageFormText(const TMessageForm& form);

// Topmost rule. With an active form and a main form: the dialog must stay on top exactly when
// the active form does; the target is the dialog, or the active form when it lies on another
// screen than the main form. A target that must stay on top loses its owner and is made a
// stay-on-top window in place. Returns the target when it was made topmost, else nullptr.
QWidget* ApplyTopmostRule(QWidget* dialog, const uiport::FormRegistry& registry);

// The process-wide caption-width cache, one entry per button kind (0: not measured yet).
const std::array<int, kButtonKindCount>& CaptionWidthCache();
// Test-only: forgets every measured width.
void TEST_ResetCaptionWidthCache();

}  // namespace inxbld::ui
