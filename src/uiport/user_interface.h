// The one way the rebuild engine, the database layer and the activity log reach the user:
// message boxes, the system's own message dialog, the remote-session notice, the progress
// window and the busy cursor.
//
// src/ui implements it with real windows, the command-line runner with the terminal, and tests
// with RecordingUserInterface (recording_user_interface.h). Every call that shows something is
// modal: it returns when the user has closed the dialog.
//
// Texts are single-byte ANSI strings; line breaks inside them are shown as they stand.
//
// Thread safety: user-interface thread only.
#pragma once

#include <memory>
#include <string>

namespace inxbld::uiport {

// The address of the vendor's remote-sessions guide page (the notice's "Learn More").
inline constexpr char kRemoteSessionsGuideUrl[] =
    "https://www.veloracrm.com/support/remote_sessions_guide.htm";

// The progress window of one rebuild run: created at the start of the run, visible from then
// on, freed at its end (when the handle is destroyed).
class ProgressWindow {
 public:
  virtual ~ProgressWindow() = default;

  // With two empty texts: shows the window and leaves the bar alone. Otherwise: advances the
  // bar one step (never past its maximum). In both cases the two labels then show the table and
  // index names (empty texts clear them) and the window is repainted at once.
  virtual void ShowProgress(const std::string& table_name, const std::string& index_name) = 0;
  // The bar's maximum becomes n.
  virtual void SetProgressMax(int n) = 0;
  // The bar's maximum grows by n.
  virtual void AddProgressMax(int n) = 0;
  // The bar's position becomes n (the null-key cleanup starts its bar again at 0).
  virtual void SetProgressPosition(int n) = 0;
};

class UserInterface {
 public:
  virtual ~UserInterface() = default;

  // The platform's standard message box: error icon, caption "Error", one "OK" button.
  virtual void ShowErrorMessage(const std::string& text) = 0;
  // The same box under a caption of the caller's ("Ads Exception Error" when the engine shows
  // its own error box).
  virtual void ShowCaptionedErrorMessage(const std::string& caption, const std::string& text) = 0;
  // The platform's standard message box without icon, captioned with the application's title,
  // one "OK" button.
  virtual void ShowPlainMessage(const std::string& text) = 0;
  // The platform's standard message box with the information icon, caption "Information" and
  // one "OK" button, centred over the active form.
  virtual void ShowInformationMessage(const std::string& text) = 0;
  // The system's own message dialog: the text under the application's title with one "OK"
  // button, centred over the active form, topmost when the active form stays on top.
  virtual void ShowAppMessage(const std::string& text) = 0;
  // The notice that the product can run under remote-control technologies, with its link to
  // the guide page and its "Close" button.
  virtual void ShowRemoteSessionNotice() = 0;

  // Creates and shows the progress window of a run (caption "Index Building Status", bar from
  // 0 to 100 at position 0, labels showing their design captions until the first update).
  virtual std::unique_ptr<ProgressWindow> CreateProgressWindow() = 0;

  // The screen cursor: the hourglass while busy, the default cursor otherwise.
  virtual void SetBusyCursor(bool busy) = 0;
};

// Sets the hourglass for the lifetime of the guard and restores the default cursor after it,
// also when the guarded code raises.
class BusyCursorGuard {
 public:
  explicit BusyCursorGuard(UserInterface& ui) : ui_(ui) { ui_.SetBusyCursor(true); }
  ~BusyCursorGuard() { ui_.SetBusyCursor(false); }
  BusyCursorGuard(const BusyCursorGuard&) = delete;
  BusyCursorGuard& operator=(const BusyCursorGuard&) = delete;

 private:
  UserInterface& ui_;
};

}  // namespace inxbld::uiport
