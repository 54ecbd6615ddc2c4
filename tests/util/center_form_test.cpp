/*
 * Tests how a dialog is centred. CenteringArea picks a reference rectangle from the registry's
 * active form, main form and screen size, and CenterInArea moves the dialog to the middle of that
 * rectangle without changing its size. Each scenario builds a main form, one other form and the
 * dialog, registers them and chooses the active form. It then compares the dialog's new corner and
 * placement mode with the expected ones.
 */
#include "util/center_form.h"

#include <gtest/gtest.h>

namespace inxbld::util {
namespace {

using uiport::Form;
using uiport::FormRegistry;
using uiport::Placement;
using uiport::Rect;

// A dialog that counts the placement changes the rule makes.
class CountingForm : public Form {
 public:
  CountingForm() : Form("TMessageForm", "DatMessageForm", "MessageForm") {}
  // Only calls that go through this override are counted, so the count shows whether centring
  // itself changed the placement mode.
  void SetPlacement(Placement p) override {
    ++placement_changes;
    Form::SetPlacement(p);
  }
  int placement_changes = 0;
};

enum class Active { kNone, kMain, kOther, kDialog };

struct Scenario {
  const char* name;
  Active active;
  bool has_main;
  bool other_minimized;
  bool other_stays_on_top;
  int screen_width, screen_height;
  int expected_left, expected_top;  // of the 300 x 200 dialog
};

// Main form: client origin (104, 130), outer size 800 x 600.
// Other form: client origin (20, 40), outer size 400 x 300.
const Scenario kScenarios[] = {
    {"main active on a 640x480 screen: whole screen", Active::kMain, true, false, false, 640, 480,
     170, 140},
    {"main active on a larger screen: over the main form", Active::kMain, true, false, false,
     1024, 768, 354, 330},
    {"ordinary active form: over it", Active::kOther, true, false, false, 1024, 768, 70, 90},
    {"minimised active form: whole screen", Active::kOther, true, true, false, 1024, 768, 362,
     284},
    {"stay-on-top active form: over the main form", Active::kOther, true, false, true, 1024, 768,
     354, 330},
    {"dialog itself active: whole screen", Active::kDialog, true, false, false, 1024, 768, 362,
     284},
    {"active form without a main form: whole screen", Active::kOther, false, false, true, 1024,
     768, 362, 284},
    {"no active form: over the main form", Active::kNone, true, false, false, 640, 480, 354, 330},
    {"no active form and no main form: stays put", Active::kNone, false, false, false, 1024, 768,
     5, 7},
};

class CenterOverActiveFormTest : public ::testing::TestWithParam<Scenario> {};

TEST_P(CenterOverActiveFormTest, PlacesTheDialog) {
  // The corner is area left + width / 2 - 150 and top + height / 2 - 100. Over the main form's
  // area (104, 130, 800, 600) that gives 354, 330; over the other form (20, 40, 400, 300) it gives
  // 70, 90. The whole 1024 x 768 screen gives 362, 284, and 640 x 480 gives 170, 140.
  const Scenario& s = GetParam();
  Form main("TForm1", "MaimInxBld_Unit", "Form1");
  main.SetBounds({100, 100, 800, 600});
  main.SetClientOrigin({104, 130});
  Form other("TDatProgProgressFrm", "DatProgProgressForm", "Progress");
  other.SetBounds({16, 10, 400, 300});
  other.SetClientOrigin({20, 40});
  other.SetMinimized(s.other_minimized);
  other.SetStayOnTop(s.other_stays_on_top);
  CountingForm dialog;
  dialog.SetBounds({5, 7, 300, 200});
  // Calling the base method directly sets the starting mode without adding to placement_changes.
  dialog.Form::SetPlacement(Placement::kScreenCenter);

  FormRegistry screen;
  screen.SetScreenSize(s.screen_width, s.screen_height);
  screen.RegisterForm(&main);
  screen.RegisterForm(&other);
  screen.RegisterForm(&dialog);
  if (s.has_main) screen.SetMainForm(&main);
  switch (s.active) {
    case Active::kNone: break;
    case Active::kMain: screen.SetActiveForm(&main); break;
    case Active::kOther: screen.SetActiveForm(&other); break;
    case Active::kDialog: screen.SetActiveForm(&dialog); break;
  }

  CenterOverActiveForm(screen, dialog);

  EXPECT_EQ(dialog.Left(), s.expected_left);
  EXPECT_EQ(dialog.Top(), s.expected_top);
  EXPECT_EQ(dialog.Width(), 300);
  EXPECT_EQ(dialog.Height(), 200);
  // The dialog counts as moved when its expected corner differs from its start at (5, 7); only
  // then must centring have switched it to the designed mode.
  const bool moved = s.expected_left != 5 || s.expected_top != 7;
  EXPECT_EQ(dialog.GetPlacement(), moved ? Placement::kDesigned : Placement::kScreenCenter);
}

// Tests are named Case0 to Case8 by index, because the descriptions contain spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Scenarios, CenterOverActiveFormTest, ::testing::ValuesIn(kScenarios),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST(CenterInAreaTest, EmptyAreasLeaveTheFormAlone) {
  // Each of these areas has a zero or negative width or height.
  for (const Rect& area : {Rect{0, 0, 0, 0}, Rect{10, 10, 0, 50}, Rect{10, 10, 50, -1}}) {
    CountingForm dialog;
    dialog.SetBounds({5, 7, 300, 200});
    CenterInArea(dialog, area);
    EXPECT_EQ(dialog.Bounds(), (Rect{5, 7, 300, 200}));
    EXPECT_EQ(dialog.placement_changes, 0);
  }
}

TEST(CenterInAreaTest, OddSizesTruncateAndAPlacedFormKeepsItsMode) {
  CountingForm dialog;  // already in designed position
  dialog.SetBounds({0, 0, 101, 51});
  dialog.SetClientOrigin({3, 22});
  // Halves truncate: left = -100 + 301 / 2 - 101 / 2 = -100 + 150 - 50 = 0, and top = 10 + 99 / 2
  // - 51 / 2 = 34. The client origin moves by the same amount as the bounds.
  CenterInArea(dialog, Rect{-100, 10, 301, 99});
  EXPECT_EQ(dialog.Left(), -100 + 150 - 50);
  EXPECT_EQ(dialog.Top(), 10 + 49 - 25);
  EXPECT_EQ(dialog.ClientOrigin().x, 3 + dialog.Left());
  EXPECT_EQ(dialog.placement_changes, 0);
}

TEST(CenteringAreaTest, ReferenceAreaIsClientOriginWithOuterSize) {
  Form main("TForm1", "", "Form1");
  main.SetBounds({100, 100, 800, 600});
  main.SetClientOrigin({104, 130});
  Form dialog("TMessageForm", "", "MessageForm");
  FormRegistry screen;
  screen.SetScreenSize(1920, 1080);
  screen.RegisterForm(&main);
  screen.SetMainForm(&main);
  // The area takes its corner from the main form's client origin but its size from the form's
  // outer bounds.
  EXPECT_EQ(CenteringArea(screen, dialog), (Rect{104, 130, 800, 600}));
}

}  // namespace
}  // namespace inxbld::util
