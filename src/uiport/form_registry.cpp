/*
 * Keeps non-owning pointer lists of forms and data modules plus the active form, main form and
 * focused control. Registration ignores nulls and duplicates. Unregistering a form clears each
 * reference to it, including a focused control found on its owner or parent chain. Form records
 * geometry, and MoveTo shifts the client origin together with the frame.
 */
#include "uiport/form_registry.h"

#include <algorithm>

namespace inxbld::uiport {
namespace {

template <typename T>
bool Contains(const std::vector<T*>& v, const T* p) {
  return std::find(v.begin(), v.end(), p) != v.end();
}

template <typename T>
void Erase(std::vector<T*>& v, const T* p) {
  // Erase-remove drops every copy of p; an absent pointer leaves the vector unchanged.
  v.erase(std::remove(v.begin(), v.end(), p), v.end());
}

// True when control is the form itself or belongs to it: owned by it, or placed on it, directly
// or further down either chain. The walks are bounded in case a chain loops.
bool BelongsTo(const Describable* control, const Describable* form) {
  // A chain longer than this many steps, or one that loops, is treated as not belonging.
  constexpr int kMaxDepth = 10000;
  int steps = 0;
  for (const Describable* d = control; d != nullptr && steps < kMaxDepth; ++steps) {
    if (d == form) return true;
    d = d->Describe().owner;
  }
  steps = 0;
  // The parent chain is walked separately from the owner chain, so the two are never mixed within
  // one walk.
  for (const Describable* d = control; d != nullptr && steps < kMaxDepth; ++steps) {
    if (d == form) return true;
    d = d->Describe().parent;
  }
  return false;
}

}  // namespace

Form::Form(std::string class_name, std::string unit_name, std::string name, Component* owner)
    : Component(std::move(class_name), std::move(unit_name), std::move(name), owner,
                ComponentKind{.is_control = true, .is_form = true}) {}

// For example, with left 100 and client origin x 104, MoveTo(200, ...) gives origin x 204, so the
// client area keeps its offset inside the frame.
void Form::MoveTo(int left, int top) {
  client_origin_.x += left - bounds_.left;
  client_origin_.y += top - bounds_.top;
  bounds_.left = left;
  bounds_.top = top;
}

void FormRegistry::RegisterForm(Form* form) {
  // New forms go to the back of the order; null and already registered forms are ignored.
  if (form != nullptr && !Contains(forms_, form)) forms_.push_back(form);
}

void FormRegistry::UnregisterForm(Form* form) {
  Erase(forms_, form);
  if (active_form_ == form) active_form_ = nullptr;
  if (main_form_ == form) main_form_ = nullptr;
  // Clears the focused control only when it is the form itself or lies on its owner or parent
  // chain.
  if (active_control_ != nullptr && BelongsTo(active_control_, form)) active_control_ = nullptr;
}

void FormRegistry::RegisterDataModule(Component* module) {
  if (module != nullptr && !Contains(data_modules_, module)) data_modules_.push_back(module);
}

void FormRegistry::UnregisterDataModule(Component* module) { Erase(data_modules_, module); }

void FormRegistry::BringToFront(Form* form) {
  auto it = std::find(forms_.begin(), forms_.end(), form);
  if (it == forms_.end()) return;
  // Moves just that element to index 0 and keeps the rest in order; for example, [A, B, C] with C
  // becomes [C, A, B].
  std::rotate(forms_.begin(), it, it + 1);
}

void FormRegistry::SetActiveForm(Form* form) {
  // nullptr clears the active form; a form that is not registered leaves it unchanged.
  if (form == nullptr || Contains(forms_, form)) active_form_ = form;
}

void FormRegistry::SetMainForm(Form* form) {
  if (form == nullptr || Contains(forms_, form)) main_form_ = form;
}

// Not checked against the registered forms.
void FormRegistry::SetActiveControl(const Describable* control) { active_control_ = control; }

FormRegistry& FormRegistry::Process() {
  // Allocated once and never deleted, so the reference stays valid even while other static objects
  // are being destroyed.
  static FormRegistry* registry = new FormRegistry();
  return *registry;
}

}  // namespace inxbld::uiport
