// What the activity log and the exception descriptions know about an object that reports an
// event (a form, a control, a data module, a query, or any other object).
//
// Every reporting object derives from Describable and answers Describe() with its class name,
// the unit that declares its class, whether it is a component (and then its component name and
// owner), whether it is a control (and then its parent) and whether it is a form or a data
// module. Owners can look up a component they own by name, and a query hands out its SQL text,
// so that an engine error that names a data set and its owner can be traced back to the
// statement that failed.
//
// Thread safety: objects belong to the user-interface thread; Describe() only reads.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace inxbld::uiport {

class Describable;

struct ObjectDescription {
  std::string class_name;      // "TForm1", "TAdsQuery"
  std::string unit_name;       // module that declares the class; empty when unknown
  bool is_component = false;   // components have a name and may have an owner
  std::string component_name;  // may be empty for a component created in code
  bool is_control = false;     // controls may sit on a parent control
  bool is_form = false;        // a top-level window (also a control)
  bool is_data_module = false; // a non-visual container of components
  const Describable* owner = nullptr;   // the component's owner, or none
  const Describable* parent = nullptr;  // the control's parent control, or none
};

class Describable {
 public:
  virtual ~Describable() = default;

  virtual ObjectDescription Describe() const = 0;

  // The component with the given name (letter case ignored, ASCII) among the components this
  // object owns; nullptr when there is none or this object owns nothing.
  virtual const Describable* FindOwnedComponent(std::string_view name) const {
    (void)name;
    return nullptr;
  }

  // True when this object is a query; *lines then receives its SQL text, one line per entry.
  virtual bool GetQuerySql(std::vector<std::string>* lines) const {
    (void)lines;
    return false;
  }
};

// What kind of component an object is; a form is also a control.
struct ComponentKind {
  bool is_control = false;
  bool is_form = false;
  bool is_data_module = false;
};

// A ready-made Describable with fixed class data and a list of the components it owns. A
// component registers with its owner on construction and leaves it on destruction, so an owner
// never hands out a dead component; an owner destroyed first detaches its components. Neither
// owns the other's memory.

class Component : public Describable {
 public:
  Component(std::string class_name, std::string unit_name, std::string name,
            Component* owner = nullptr, ComponentKind kind = {});
  ~Component() override;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  ObjectDescription Describe() const override;
  const Describable* FindOwnedComponent(std::string_view name) const override;

  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  const std::string& ClassName() const { return class_name_; }
  Component* Owner() const { return owner_; }
  // Controls only; the parent need not be the owner. nullptr clears it.
  void SetParent(const Describable* parent) { parent_ = parent; }
  const Describable* Parent() const { return parent_; }
  // Owned components in creation order.
  const std::vector<Component*>& OwnedComponents() const { return owned_; }

 private:
  std::string class_name_, unit_name_, name_;
  Component* owner_;
  ComponentKind kind_;
  const Describable* parent_ = nullptr;
  std::vector<Component*> owned_;
};

}  // namespace inxbld::uiport
