// Ties a real top-level window to the Form the core sees in the forms registry, so that the
// placement rule and the exception descriptions of the log see the windows as they are.
//
// A BoundForm registers itself on construction and unregisters on destruction; it mirrors the
// window's frame, client origin, visibility, minimised and stay-on-top state whenever the
// window moves, resizes, shows, hides or changes state, and makes itself the registry's active
// form while its window is the active window. Placement made by the core (MoveTo) moves the
// real window.
//
// Invariant: the window outlives its BoundForm (the window owns it or is destroyed after it).
// Thread safety: user-interface thread only.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <string>

#include "uiport/form_registry.h"

namespace inxbld::ui {

class BoundForm : public QObject, public uiport::Form {
 public:
  BoundForm(QWidget* window, std::string class_name, std::string unit_name, std::string name,
            uiport::FormRegistry& registry);
  ~BoundForm() override;

  QWidget* Window() const { return window_; }
  // Reads the window's geometry and state into the Form now.
  void Refresh();

  void MoveTo(int left, int top) override;

  // The BoundForm of a top-level window, or nullptr.
  static BoundForm* Of(const QWidget* window);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPointer<QWidget> window_;
  uiport::FormRegistry& registry_;
};

// Brings the registry's screen size and active form up to date with the windowing system:
// the primary screen's size, and the BoundForm of the active window (none when the active
// window has none).
void SyncScreenState(uiport::FormRegistry& registry);

}  // namespace inxbld::ui
