/*
 * Implements the user-interface port with real Qt windows. Each message call hands its text to the
 * standard message box, message dialog or remote-session notice helpers, always with the one
 * registry given at construction. SetBusyCursor keeps a count of the override cursors it pushed,
 * and the destructor pops them all.
 */
#include "ui/qt_user_interface.h"

#include <QGuiApplication>

#include "ui/message_form.h"
#include "ui/progress_window.h"
#include "ui/standard_message_box.h"

namespace inxbld::ui {

// Only a reference to the registry is kept, so the registry must outlive this object.
QtUserInterface::QtUserInterface(uiport::FormRegistry& registry, UrlOpener open_url)
    : registry_(registry), open_url_(std::move(open_url)) {}

// Pops any wait cursor still set, so destroying the interface never leaves the application showing
// the hourglass.
QtUserInterface::~QtUserInterface() {
  while (busy_depth_ > 0) SetBusyCursor(false);
}

void QtUserInterface::ShowErrorMessage(const std::string& text) {
  ShowStandardMessageBox(StandardBox::kError, text, {}, registry_);
}

// An empty caption falls back to the error box's own caption, as BuildStandardMessageBox chooses
// it.
void QtUserInterface::ShowCaptionedErrorMessage(const std::string& caption,
                                                const std::string& text) {
  ShowStandardMessageBox(StandardBox::kError, text, caption, registry_);
}

void QtUserInterface::ShowPlainMessage(const std::string& text) {
  ShowStandardMessageBox(StandardBox::kPlain, text, {}, registry_);
}

void QtUserInterface::ShowInformationMessage(const std::string& text) {
  ShowStandardMessageBox(StandardBox::kInformation, text, {}, registry_);
}

void QtUserInterface::ShowAppMessage(const std::string& text) {
  ui::ShowAppMessage(text, registry_);
}

void QtUserInterface::ShowRemoteSessionNotice() {
  ui::ShowRemoteSessionNotice(open_url_, registry_);
}

// Each call makes a new window bound to the same registry; the caller owns it.
std::unique_ptr<uiport::ProgressWindow> QtUserInterface::CreateProgressWindow() {
  return std::make_unique<QtProgressWindow>(registry_);
}

// A "not busy" call while no cursor is set is ignored, so busy_depth_ stays 0 or 1.
void QtUserInterface::SetBusyCursor(bool busy) {
  // The hourglass is one state, not a stack: a second "busy" changes nothing.
  if (busy && busy_depth_ == 0) {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    ++busy_depth_;
  } else if (!busy && busy_depth_ > 0) {
    QGuiApplication::restoreOverrideCursor();
    --busy_depth_;
  }
}

}  // namespace inxbld::ui
