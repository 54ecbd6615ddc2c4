// The main window TForm1: caption "Rebuild Indexes ", client area 292 x 166, fixed single
// frame with system menu and minimise box, centred on the screen, font "MS Sans Serif" 11
// pixels, one button "Start" (Button1: 108, 70, 75 x 25).
//
// The window knows nothing of the run: the shell hands it the handlers of "Start" and of
// closing. A handler's exception goes to the application exception handler. While the window
// is disabled (a run is under way) the user cannot close it.
//
// It is the application's main form in the forms registry while it exists.
// Thread safety: user-interface thread only.
#pragma once

#include <QPushButton>
#include <QWidget>
#include <functional>
#include <memory>

#include "ui/bound_form.h"

namespace inxbld::ui {

class TForm1;

struct MainWindowHandlers {
  std::function<void(TForm1&)> button1_click;  // "Start"; returns when the run is over
  std::function<void(TForm1&)> form_close;     // the window is closing
};

class TForm1 : public QWidget {
 public:
  explicit TForm1(MainWindowHandlers handlers,
                  uiport::FormRegistry& registry = uiport::FormRegistry::Process());
  ~TForm1() override;

  QPushButton* Button1() const { return button1_; }
  BoundForm& Bound() { return *bound_; }
  // Centres the window on the screen (its designed position) and shows it.
  void ShowCentred();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  MainWindowHandlers handlers_;
  uiport::FormRegistry& registry_;
  std::unique_ptr<BoundForm> bound_;
  QPushButton* button1_;
};

}  // namespace inxbld::ui
