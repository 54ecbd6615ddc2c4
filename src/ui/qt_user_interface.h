// The windowed implementation of the user-interface port: standard message boxes, the message
// dialog, the remote-session notice, the progress window and the busy cursor, all as real Qt
// windows kept in step with a forms registry.
//
// Thread safety: user-interface thread only; a QApplication must exist.
#pragma once

#include "ui/remote_session_notice.h"
#include "uiport/form_registry.h"
#include "uiport/user_interface.h"

namespace inxbld::ui {

class QtUserInterface : public uiport::UserInterface {
 public:
  explicit QtUserInterface(uiport::FormRegistry& registry = uiport::FormRegistry::Process(),
                           UrlOpener open_url = DesktopUrlOpener());
  ~QtUserInterface() override;

  void ShowErrorMessage(const std::string& text) override;
  void ShowCaptionedErrorMessage(const std::string& caption, const std::string& text) override;
  void ShowPlainMessage(const std::string& text) override;
  void ShowInformationMessage(const std::string& text) override;
  void ShowAppMessage(const std::string& text) override;
  void ShowRemoteSessionNotice() override;
  std::unique_ptr<uiport::ProgressWindow> CreateProgressWindow() override;
  void SetBusyCursor(bool busy) override;

 private:
  uiport::FormRegistry& registry_;
  UrlOpener open_url_;
  int busy_depth_ = 0;  // override cursors pushed by SetBusyCursor(true)
};

}  // namespace inxbld::ui
