#include "util/center_form.h"

namespace inxbld::util {

using uiport::Form;
using uiport::FormRegistry;
using uiport::Rect;

Rect CenteringArea(const FormRegistry& screen, const Form& form) {
  const FormRegistry::ScreenSize size = screen.Screen();
  const Rect whole{0, 0, size.width, size.height};
  const Form* active = screen.ActiveForm();
  const Form* main = screen.MainForm();

  // 1. The whole screen for a dialog over itself, without a main form, or on a 640 x 480 screen.
  if (active != nullptr &&
      (main == nullptr || active == &form || (size.width == 640 && size.height == 480))) {
    return whole;
  }
  // 2. The reference form.
  const Form* reference = nullptr;
  if (active == nullptr || active->StayOnTop()) {
    reference = main;
  } else if (active->Minimized()) {
    return whole;
  } else {
    reference = active;
  }
  // 3. Its client origin and outer size; nothing without one.
  if (reference == nullptr) return Rect{};
  const uiport::Point origin = reference->ClientOrigin();
  return Rect{origin.x, origin.y, reference->Width(), reference->Height()};
}

void CenterInArea(Form& form, const Rect& area) {
  if (area.width <= 0 || area.height <= 0) return;
  if (form.GetPlacement() != uiport::Placement::kDesigned) {
    form.SetPlacement(uiport::Placement::kDesigned);
  }
  // Integer division truncates toward zero, as the placement rule requires.
  const int left = area.left + area.width / 2 - form.Width() / 2;
  const int top = area.top + area.height / 2 - form.Height() / 2;
  form.MoveTo(left, top);
}

void CenterOverActiveForm(const FormRegistry& screen, Form& form) {
  CenterInArea(form, CenteringArea(screen, form));
}

void CenterOverActiveForm(Form& form) { CenterOverActiveForm(FormRegistry::Process(), form); }

}  // namespace inxbld::util
