/*
 * Checks the layout arithmetic of the message form. It covers MulDiv rounding, the spacing and
 * geometry that LayOutMessageForm derives from the average character size, the choice of cancel
 * button, the fixed button order, dialog captions and the plain-text form of a message. Every
 * layout test builds its input through Input, so each expected number follows from a 7 by 15
 * character, a 25 pixel caption and a 1024 by 768 screen.
 */
#include "ui/message_layout.h"

#include <gtest/gtest.h>

namespace inxbld::ui {
namespace {

// Each case is a*b/c rounded to the nearest integer: 350/4 = 87.5 gives 88, 210/8 = 26.25 gives
// 26, -1/2 gives -1, and a zero divisor yields -1.
TEST(MulDivTest, RoundsToTheNearestWithHalvesAwayFromZero) {
  struct Case { int a, b, c, expected; };
  const Case cases[] = {
      {8, 7, 4, 14}, {50, 7, 4, 88}, {8, 15, 8, 15}, {10, 15, 8, 19}, {14, 15, 8, 26},
      {4, 6, 4, 6},  {1, 1, 2, 1},   {-1, 1, 2, -1}, {3, 5, 0, -1},  {1, 3, 4, 1}, {1, 1, 4, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expected) << c.a << "*" << c.b << "/" << c.c;
  }
}

// Only the text size and the button count vary between calls; tests override any other field
// afterwards.
MessageLayoutInput Input(int text_width, int text_height, int buttons) {
  MessageLayoutInput in;
  in.char_width = 7;
  in.char_height = 15;
  in.text_width = text_width;
  in.text_height = text_height;
  in.widest_caption = 25;
  in.button_count = buttons;
  in.screen_width = 1024;
  in.screen_height = 768;
  return in;
}

TEST(MessageLayoutTest, SpacingComesFromTheAverageCharacterSize) {
  const MessageLayout l = LayOutMessageForm(Input(300, 30, 1));
  EXPECT_EQ(l.horizontal_margin, 14);  // MulDiv(8, 7, 4)
  EXPECT_EQ(l.vertical_margin, 15);    // MulDiv(8, 15, 8)
  EXPECT_EQ(l.vertical_spacing, 19);   // MulDiv(10, 15, 8)
  EXPECT_EQ(l.button_width, 88);       // MulDiv(50, 7, 4)
  EXPECT_EQ(l.button_height, 26);      // MulDiv(14, 15, 8)
  EXPECT_EQ(l.button_spacing, 7);      // MulDiv(4, 7, 4)
  EXPECT_EQ(l.client_width, 300 + 28);
  // The height adds text 30, button 26 and spacing 19 to a vertical margin of 15 above and below,
  // and the form is then centred on the screen.
  EXPECT_EQ(l.client_height, 30 + 26 + 19 + 30);
  EXPECT_EQ(l.left, 512 - 328 / 2);
  EXPECT_EQ(l.top, 384 - 105 / 2);
  ASSERT_EQ(l.buttons.size(), 1u);
  // The single button is centred in the 328 wide client area, and its top is margin 15 plus text
  // 30 plus spacing 19, which is 64.
  EXPECT_EQ(l.buttons[0], (uiport::Rect{(328 - 88) / 2, 30 + 15 + 19, 88, 26}));
}

TEST(MessageLayoutTest, AShortTextCountsAs120ButTheLabelKeepsItsWidth) {
  const MessageLayout l = LayOutMessageForm(Input(20, 15, 1));
  EXPECT_EQ(l.client_width, 120 + 2 * 14);
  EXPECT_EQ(l.label, (uiport::Rect{14, 15, 20, 15}));
}

TEST(MessageLayoutTest, AWideButtonGroupSetsTheWidth) {
  MessageLayoutInput in = Input(20, 15, 3);
  in.widest_caption = 100;  // a long caption widens every button
  const MessageLayout l = LayOutMessageForm(in);
  EXPECT_EQ(l.button_width, 100);
  EXPECT_EQ(l.button_group_width, 3 * 100 + 2 * 7);
  // The 314 wide group is wider than the 120 minimum, so it sets the client width, and centring
  // the group leaves exactly the 14 pixel margin on each side. Each button then starts 100 plus 7
  // to the right of the one before it.
  EXPECT_EQ(l.client_width, 314 + 28);
  ASSERT_EQ(l.buttons.size(), 3u);
  EXPECT_EQ(l.buttons[0].left, 14);
  EXPECT_EQ(l.buttons[1].left, 14 + 107);
  EXPECT_EQ(l.buttons[2].left, 14 + 214);
}

TEST(MessageLayoutTest, NoButtonsMakeNoGroup) {
  const MessageLayout l = LayOutMessageForm(Input(200, 15, 0));
  EXPECT_EQ(l.button_group_width, 0);
  EXPECT_TRUE(l.buttons.empty());
  EXPECT_EQ(l.client_width, 228);
}

TEST(MessageLayoutTest, RightToLeftPutsTheLabelAgainstTheRightMargin) {
  MessageLayoutInput in = Input(20, 15, 1);
  in.right_to_left = true;
  const MessageLayout l = LayOutMessageForm(in);
  // The client width is 120 plus two margins, which is 148, so the 20 wide label starts at 148 -
  // 14 - 20 = 114.
  EXPECT_EQ(l.label.left, 148 - 14 - 20);
}

TEST(MessageLayoutTest, CancelButtonIsCancelElseNoElseOK) {
  EXPECT_EQ(CancelButtonOf({ButtonKind::kOK}), ButtonKind::kOK);
  EXPECT_EQ(CancelButtonOf({ButtonKind::kYes, ButtonKind::kNo}), ButtonKind::kNo);
  EXPECT_EQ(CancelButtonOf({ButtonKind::kNo, ButtonKind::kCancel, ButtonKind::kOK}),
            ButtonKind::kCancel);
  EXPECT_EQ(CancelButtonOf({ButtonKind::kOK, ButtonKind::kHelp}), ButtonKind::kOK);
}

TEST(MessageLayoutTest, ButtonsKeepTableOrder) {
  const ButtonSet set{ButtonKind::kHelp, ButtonKind::kOK, ButtonKind::kYes};
  const std::vector<ButtonKind> expected = {ButtonKind::kYes, ButtonKind::kOK, ButtonKind::kHelp};
  EXPECT_EQ(set.InOrder(), expected);
  EXPECT_EQ(set.Count(), 3);
}

TEST(MessageLayoutTest, DialogCaptions) {
  EXPECT_EQ(DialogCaption(DialogType::kWarning), "Warning");
  EXPECT_EQ(DialogCaption(DialogType::kError), "Error");
  EXPECT_EQ(DialogCaption(DialogType::kInformation), "Information");
  EXPECT_EQ(DialogCaption(DialogType::kConfirmation), "Confirm");
  EXPECT_EQ(DialogCaption(DialogType::kCustom), "VlrBldInx");
}

TEST(MessageFormTextTest, DividersCaptionTextAndButtonsWithoutAccelerators) {
  const std::string d = "---------------------------\r\n";
  // Each caption loses its ampersand and is followed by three spaces, and every line ends in CR
  // LF.
  EXPECT_EQ(ComposeMessageFormText("T", "M", {"OK"}), d + "T\r\n" + d + "M\r\n" + d + "OK   \r\n" + d);
  EXPECT_EQ(ComposeMessageFormText("T", "M", {"&Yes", "N&o to All"}),
            d + "T\r\n" + d + "M\r\n" + d + "Yes   No to All   \r\n" + d);
}

}  // namespace
}  // namespace inxbld::ui
