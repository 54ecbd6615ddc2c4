// The remote-session notice TFrmVurUzuDisplayAdsMsg: tells the user that the product runs under
// remote-control technologies and links to the vendor's guide on how to allow it.
//
// Designed layout: caption "Message", client area 350 x 145, white, fixed frame without any
// title-bar button, centred on the screen, font "MS Sans Serif" 11 pixels. "Learn More" opens
// the guide page and leaves the notice open; "Close" ends it with result 2; Esc does nothing.
// Language rule: with the language code "LNGHEB" the line Label4 is blank.
//
// Texts are text resources (ANSI), decoded only for showing. User-interface thread only.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <functional>
#include <memory>
#include <string>

#include "ui/bound_form.h"
#include "uiport/user_interface.h"

namespace inxbld::ui {

using uiport::kRemoteSessionsGuideUrl;

// Opens a web page in the user's browser; the result is not reported.
using UrlOpener = std::function<void(const std::string& url)>;
// The desktop's browser.
UrlOpener DesktopUrlOpener();

class TFrmVurUzuDisplayAdsMsg : public QDialog {
 public:
  TFrmVurUzuDisplayAdsMsg(UrlOpener open_url, uiport::FormRegistry& registry);
  ~TFrmVurUzuDisplayAdsMsg() override;

  QLabel* Label2() const { return label2_; }
  QLabel* LblMsg() const { return lbl_msg_; }
  QLabel* Label3() const { return label3_; }
  QLabel* Label4() const { return label4_; }
  QLabel* LblUrl() const { return lbl_url_; }
  QPushButton* Button1() const { return button1_; }

  void reject() override;  // Esc: nothing

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void FormCreate();
  void LblUrlClick();

  UrlOpener open_url_;
  std::unique_ptr<BoundForm> bound_;
  QLabel *label2_, *lbl_msg_, *label3_, *label4_, *lbl_url_;
  QPushButton* button1_;
};

// Creates the notice, shows it modally and frees it.
void ShowRemoteSessionNotice(const UrlOpener& open_url = DesktopUrlOpener(),
                             uiport::FormRegistry& registry = uiport::FormRegistry::Process());

}  // namespace inxbld::ui
