/*
 * Holds the per-kind button table and the pure arithmetic behind the message dialog. ButtonSet
 * stores requested kinds as bits and InOrder returns them in enum order. CancelButtonOf and
 * DialogCaption choose the Esc button and the title. LayOutMessageForm turns character and text
 * sizes into margins and rectangles through MulDiv. ComposeMessageFormText renders the Ctrl+C
 * text.
 */
#include "ui/message_layout.h"

#include <algorithm>
#include <cstdint>

#include "uiport/text_resources.h"

namespace inxbld::ui {
namespace {

namespace id = uiport::text_id;

// InfoOf indexes this table by the ButtonKind value, so entries must follow the enum order
// exactly.
constexpr ButtonKindInfo kButtonKinds[kButtonKindCount] = {
    {"Yes", id::kButtonYes, 6},        {"No", id::kButtonNo, 7},
    {"OK", id::kButtonOK, 1},          {"Cancel", id::kButtonCancel, 2},
    {"Abort", id::kButtonAbort, 3},    {"Retry", id::kButtonRetry, 4},
    {"Ignore", id::kButtonIgnore, 5},  {"All", id::kButtonAll, 8},
    {"NoToAll", id::kButtonNoToAll, 9}, {"YesToAll", id::kButtonYesToAll, 10},
    {"Help", id::kButtonHelp, 0},
};

constexpr int kMinimumTextWidth = 120;

}  // namespace

const ButtonKindInfo& InfoOf(ButtonKind kind) { return kButtonKinds[static_cast<int>(kind)]; }

ButtonSet::ButtonSet(std::initializer_list<ButtonKind> kinds) {
  // Bit k stands for ButtonKind k; adding a kind twice leaves the set unchanged.
  for (ButtonKind k : kinds) bits_ |= 1u << static_cast<int>(k);
}

std::vector<ButtonKind> ButtonSet::InOrder() const {
  std::vector<ButtonKind> out;
  for (int k = 0; k < kButtonKindCount; ++k) {
    if (Has(static_cast<ButtonKind>(k))) out.push_back(static_cast<ButtonKind>(k));
  }
  return out;
}

int ButtonSet::Count() const { return static_cast<int>(InOrder().size()); }

std::string DialogCaption(DialogType type) {
  switch (type) {
    case DialogType::kWarning: return uiport::ResourceText(id::kCaptionWarning);
    case DialogType::kError: return uiport::ResourceText(id::kCaptionError);
    case DialogType::kInformation: return uiport::ResourceText(id::kCaptionInformation);
    case DialogType::kConfirmation: return uiport::ResourceText(id::kCaptionConfirm);
    case DialogType::kCustom: break;
  }
  return uiport::ResourceText(id::kAppTitle);
}

ButtonKind CancelButtonOf(const ButtonSet& buttons) {
  if (buttons.Has(ButtonKind::kCancel)) return ButtonKind::kCancel;
  if (buttons.Has(ButtonKind::kNo)) return ButtonKind::kNo;
  return ButtonKind::kOK;
}

int MulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  const int64_t product = static_cast<int64_t>(a) * b;
  const bool negative = (product < 0) != (c < 0);
  const int64_t abs_product = product < 0 ? -product : product;
  const int64_t abs_c = c < 0 ? -static_cast<int64_t>(c) : c;
  // Adding half the divisor rounds to nearest on magnitudes, and the sign is restored afterwards:
  // MulDiv(10, 15, 8) is (150 + 4) / 8 = 19.
  const int64_t quotient = (abs_product + abs_c / 2) / abs_c;
  return static_cast<int>(negative ? -quotient : quotient);
}

MessageLayout LayOutMessageForm(const MessageLayoutInput& in) {
  MessageLayout out;
  const int w = in.char_width, h = in.char_height;
  out.horizontal_margin = MulDiv(8, w, 4);
  out.vertical_margin = MulDiv(8, h, 8);
  out.vertical_spacing = MulDiv(10, h, 8);
  // For w = 7, MulDiv(50, 7, 4) = 88; a cached caption width of 95 raises every button to 95.
  out.button_width = std::max(MulDiv(50, w, 4), in.widest_caption);
  out.button_height = MulDiv(14, h, 8);
  out.button_spacing = MulDiv(4, w, 4);

  const int n = in.button_count;
  out.button_group_width = n > 0 ? out.button_width * n + out.button_spacing * (n - 1) : 0;
  // The 120 minimum widens only the form; the label keeps in.text_width.
  const int counted_text_width = std::max(in.text_width, kMinimumTextWidth);
  out.client_width =
      std::max(counted_text_width, out.button_group_width) + 2 * out.horizontal_margin;
  out.client_height = in.text_height + out.button_height + out.vertical_spacing +
                      2 * out.vertical_margin;
  out.left = in.screen_width / 2 - out.client_width / 2;
  out.top = in.screen_height / 2 - out.client_height / 2;

  int label_left = out.horizontal_margin;
  // In right-to-left layout the label ends at the right margin instead of starting at the left
  // one.
  if (in.right_to_left) label_left = out.client_width - out.horizontal_margin - in.text_width;
  out.label = {label_left, out.vertical_margin, in.text_width, in.text_height};

  // The group is centred: client width 300 with two 88-wide buttons spaced 7 (group 183) puts the
  // first at 58.
  int x = (out.client_width - out.button_group_width) / 2;
  const int y = in.text_height + out.vertical_margin + out.vertical_spacing;
  for (int i = 0; i < n; ++i) {
    out.buttons.push_back({x, y, out.button_width, out.button_height});
    x += out.button_width + out.button_spacing;
  }
  return out;
}

std::string ComposeMessageFormText(std::string_view caption, std::string_view text,
                                   const std::vector<std::string>& button_captions) {
  const std::string divider = std::string(27, '-') + "\r\n";
  std::string buttons;
  // Every caption, including the last, is followed by three blanks.
  for (const std::string& c : button_captions) buttons += c + "   ";
  // Only the button line loses its "&"; the caption and text keep theirs.
  std::erase(buttons, '&');
  std::string out = divider;
  out.append(caption).append("\r\n").append(divider);
  out.append(text).append("\r\n").append(divider);
  out.append(buttons).append("\r\n").append(divider);
  return out;
}

}  // namespace inxbld::ui
