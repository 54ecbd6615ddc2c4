// The screen as the core sees it: the forms and data modules that exist, which form is active,
// which is the main form, which control has the focus, and the screen size.
//
// The windowing layer (src/ui) keeps a FormRegistry in step with its real windows: it registers
// every form and data module it creates, reports activation and focus changes, and mirrors a
// form's geometry in its Form object. Form placement (CenterOverActiveForm) and the exception
// descriptions of the activity log read the registry; placement writes a form's position back
// through Form::SetPlacement and Form::MoveTo, which the windowing layer overrides to move the
// real window.
//
// Invariants: the active form, the main form and the active control, when set, are registered
// (unregistering a form clears every reference to it and to controls it owns); forms keep the
// screen order in which they were registered unless BringToFront changes it.
//
// Thread safety: user-interface thread only; no locks.
#pragma once

#include <string>
#include <vector>

#include "uiport/object_description.h"

namespace inxbld::uiport {

// How a form chooses its position when shown.
enum class Placement {
  kDesigned,        // left and top as set
  kDefault,         // the windowing system decides
  kScreenCenter,    // centred on the screen
  kMainFormCenter,  // centred over the main form
  kOwnerFormCenter, // centred over the owner form
};

struct Point {
  int x = 0, y = 0;
};

struct Rect {
  int left = 0, top = 0, width = 0, height = 0;
  bool operator==(const Rect&) const = default;
};

class Form : public Component {
 public:
  Form(std::string class_name, std::string unit_name, std::string name,
       Component* owner = nullptr);

  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string caption) { caption_ = std::move(caption); }
  bool Visible() const { return visible_; }
  void SetVisible(bool visible) { visible_ = visible; }
  bool Minimized() const { return minimized_; }
  void SetMinimized(bool minimized) { minimized_ = minimized; }
  bool StayOnTop() const { return stay_on_top_; }
  void SetStayOnTop(bool stay_on_top) { stay_on_top_ = stay_on_top; }

  // Outer frame in screen pixels.
  int Left() const { return bounds_.left; }
  int Top() const { return bounds_.top; }
  int Width() const { return bounds_.width; }
  int Height() const { return bounds_.height; }
  const Rect& Bounds() const { return bounds_; }
  void SetBounds(const Rect& bounds) { bounds_ = bounds; }
  // Screen coordinates of the client area's point (0, 0).
  Point ClientOrigin() const { return client_origin_; }
  void SetClientOrigin(Point origin) { client_origin_ = origin; }
  Placement GetPlacement() const { return placement_; }

  // Placement changes made by the core; the windowing layer overrides them to move its window
  // and must call the base to keep the recorded values right.
  virtual void SetPlacement(Placement placement) { placement_ = placement; }
  // Moves the frame to (left, top); the client origin moves with it.
  virtual void MoveTo(int left, int top);

 private:
  std::string caption_;
  bool visible_ = false, minimized_ = false, stay_on_top_ = false;
  Rect bounds_;
  Point client_origin_;
  Placement placement_ = Placement::kDesigned;
};

class FormRegistry {
 public:
  struct ScreenSize {
    int width = 0, height = 0;
  };

  // Forms and data modules are not owned; each must be unregistered before it is destroyed.
  void RegisterForm(Form* form);
  void UnregisterForm(Form* form);
  void RegisterDataModule(Component* module);
  void UnregisterDataModule(Component* module);

  // Moves a registered form to the front of the screen order (index 0).
  void BringToFront(Form* form);
  // nullptr for none; a form that is not registered is ignored.
  void SetActiveForm(Form* form);
  void SetMainForm(Form* form);
  // The focused control (any Describable; nullptr for none).
  void SetActiveControl(const Describable* control);
  void SetScreenSize(int width, int height) { screen_ = {width, height}; }

  Form* ActiveForm() const { return active_form_; }
  Form* MainForm() const { return main_form_; }
  const Describable* ActiveControl() const { return active_control_; }
  ScreenSize Screen() const { return screen_; }
  // Open forms, front first.
  const std::vector<Form*>& Forms() const { return forms_; }
  const std::vector<Component*>& DataModules() const { return data_modules_; }

  // The process's registry, kept by the windowing layer. Never destroyed.
  static FormRegistry& Process();

 private:
  std::vector<Form*> forms_;
  std::vector<Component*> data_modules_;
  Form* active_form_ = nullptr;
  Form* main_form_ = nullptr;
  const Describable* active_control_ = nullptr;
  ScreenSize screen_;
};

}  // namespace inxbld::uiport
