/*
 * Components form an owner tree: construction joins the owner's list, destruction leaves it and
 * detaches the children, Describe copies the fixed data, and FindOwnedComponent searches the list
 * by name.
 */
#include "uiport/object_description.h"

#include <algorithm>

namespace inxbld::uiport {
namespace {

// Only a–z is upcased, so every other byte must match exactly, and strings of different lengths
// never match.
bool SameAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

}  // namespace

Component::Component(std::string class_name, std::string unit_name, std::string name,
                     Component* owner, ComponentKind kind)
    : class_name_(std::move(class_name)),
      unit_name_(std::move(unit_name)),
      name_(std::move(name)),
      owner_(owner),
      kind_(kind) {
  if (kind_.is_form) kind_.is_control = true;
  if (owner_ != nullptr) owner_->owned_.push_back(this);
}

Component::~Component() {
  if (owner_ != nullptr) {
    auto& siblings = owner_->owned_;
    // Removing every copy of this pointer keeps the owner from handing out a dead component.
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  }
  // The children survive their owner, and their own destructors then skip the owner list.
  for (Component* child : owned_) child->owner_ = nullptr;
}

ObjectDescription Component::Describe() const {
  ObjectDescription d;
  d.class_name = class_name_;
  d.unit_name = unit_name_;
  d.is_component = true;
  d.component_name = name_;
  d.is_control = kind_.is_control;
  d.is_form = kind_.is_form;
  d.is_data_module = kind_.is_data_module;
  d.owner = owner_;
  d.parent = kind_.is_control ? parent_ : nullptr;
  return d;
}

// When names repeat, the first match in creation order wins; an empty name finds nothing, even a
// child whose name is empty.
const Describable* Component::FindOwnedComponent(std::string_view name) const {
  if (name.empty()) return nullptr;
  for (const Component* child : owned_) {
    if (SameAscii(child->name_, name)) return child;
  }
  return nullptr;
}

}  // namespace inxbld::uiport
