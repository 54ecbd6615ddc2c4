// The system's own message dialog without the windows: its dialog types and button kinds, the
// arithmetic that lays it out from the font's average character size and the measured text, and
// the plain-text rendering that Ctrl+C copies.
//
// Layout (all spacing from the average character size w x h, through MulDiv):
//   horizontal margin MulDiv(8, w, 4), vertical margin MulDiv(8, h, 8), vertical spacing
//   MulDiv(10, h, 8), button width MulDiv(50, w, 4) raised to the widest cached caption width,
//   button height MulDiv(14, h, 8), button spacing MulDiv(4, w, 4).
//   Client width = max(text width counted as at least 120, button group width) + 2 margins;
//   client height = text height + button height + vertical spacing + 2 vertical margins.
//   The form starts centred on the screen; the label keeps the measured text width.
//
// Stateless; safe from any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "uiport/form_registry.h"

namespace inxbld::ui {

enum class DialogType { kWarning, kError, kInformation, kConfirmation, kCustom };

// In the fixed order in which buttons are created and laid out, left to right.
enum class ButtonKind {
  kYes, kNo, kOK, kCancel, kAbort, kRetry, kIgnore, kAll, kNoToAll, kYesToAll, kHelp,
};
inline constexpr int kButtonKindCount = 11;

struct ButtonKindInfo {
  std::string_view component_name;  // "Yes", "OK", ...
  std::string_view caption_id;      // text resource of the caption ("&Yes", "OK", ...)
  int modal_result;                 // what the dialog returns when it is pressed (Help: 0)
};
const ButtonKindInfo& InfoOf(ButtonKind kind);

// The requested buttons, kept in table order whatever order they were added in.
class ButtonSet {
 public:
  ButtonSet() = default;
  ButtonSet(std::initializer_list<ButtonKind> kinds);
  bool Has(ButtonKind kind) const { return (bits_ >> static_cast<int>(kind)) & 1u; }
  std::vector<ButtonKind> InOrder() const;
  int Count() const;

 private:
  unsigned bits_ = 0;
};

// The caption of a dialog type: the application's title for custom, else "Warning", "Error",
// "Information" or "Confirm" (as text resources).
std::string DialogCaption(DialogType type);

// The button that Esc presses: Cancel if requested, else No if requested, else OK (which may
// not be there, then none is).
ButtonKind CancelButtonOf(const ButtonSet& buttons);

// Windows' MulDiv: a * b / c rounded to the nearest integer (halves away from zero); -1 when c
// is 0.
int MulDiv(int a, int b, int c);

struct MessageLayoutInput {
  int char_width = 0, char_height = 0;  // average character size of the dialog's font
  int text_width = 0, text_height = 0;  // the text measured with word breaks at half the screen
  int widest_caption = 0;               // largest cached caption width of the requested kinds
  int button_count = 0;
  int screen_width = 0, screen_height = 0;
  bool right_to_left = false;           // the label aligns to the right margin
};

struct MessageLayout {
  int horizontal_margin = 0, vertical_margin = 0, vertical_spacing = 0;
  int button_width = 0, button_height = 0, button_spacing = 0;
  int button_group_width = 0;
  int client_width = 0, client_height = 0;
  int left = 0, top = 0;       // screen-centred position of the form
  uiport::Rect label;          // client coordinates
  std::vector<uiport::Rect> buttons;  // one per requested button, left to right
};

MessageLayout LayOutMessageForm(const MessageLayoutInput& in);

// The dialog as plain text: divider, caption, CR LF, divider, text, CR LF, divider, each button
// caption followed by three blanks, CR LF, divider; every "&" removed from the button captions.
// The divider is 27 "-" and CR LF.
std::string ComposeMessageFormText(std::string_view caption, std::string_view text,
                                   const std::vector<std::string>& button_captions);

}  // namespace inxbld::ui
