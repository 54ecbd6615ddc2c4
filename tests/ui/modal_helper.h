// Acting on a modal dialog from a test: the action runs once the dialog's own message loop
// has started and the dialog is the active modal window.
#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace inxbld::ui::testing {

// Runs act(dialog) for the next modal dialog to appear (polling every 10 ms, at most ~5 s).
inline void WhenModalShown(std::function<void(QWidget*)> act, int tries_left = 500) {
  QTimer::singleShot(10, [act = std::move(act), tries_left]() mutable {
    if (QWidget* modal = QApplication::activeModalWidget(); modal != nullptr) {
      act(modal);
    } else if (tries_left > 0) {
      WhenModalShown(std::move(act), tries_left - 1);
    }
  });
}

}  // namespace inxbld::ui::testing
