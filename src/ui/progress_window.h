// The progress window TDatProgProgressFrm of a rebuild run and its port implementation.
//
// Design: caption "Index Building Status", no title-bar buttons, client area 437 x 106, centred
// on the screen, button-face colour, font "MS Sans Serif" 13 pixels; Panel2 fills it with a
// raised inner and lowered outer bevel and holds "Table Name" (12, 13), "Index" (12, 35), the
// two name labels (94, 13 and 94, 35, design captions "TableNameLbl" and "Indexnamelbl") and a
// smooth bar (12, 72, 409 x 19) from 0 to 100 at 0. The user cannot close it.
//
// QtProgressWindow counts with a ProgressBarModel and repaints the window synchronously at
// every update, because the run does not go back to the message loop until it ends. To get
// the picture onto the screen it takes the windowing system's pending events (exposure,
// painting) at each update; user input stays queued until the run is over. Creating it waits
// up to half a second for the window to be exposed.
// Thread safety: user-interface thread only.
#pragma once

#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QWidget>
#include <memory>

#include "ui/bound_form.h"
#include "uiport/progress_bar.h"
#include "uiport/user_interface.h"

namespace inxbld::ui {

class TDatProgProgressFrm : public QWidget {
 public:
  explicit TDatProgProgressFrm(uiport::FormRegistry& registry);
  ~TDatProgProgressFrm() override;

  QFrame* Panel2() const { return panel2_; }
  QLabel* HebLabel1() const { return heb_label1_; }
  QLabel* HebLabel2() const { return heb_label2_; }
  QLabel* TableNameLbl() const { return table_name_lbl_; }
  QLabel* Indexnamelbl() const { return index_name_lbl_; }
  QProgressBar* VlrProgressBar1() const { return bar_; }
  // Shows the window centred on the screen.
  void ShowCentred();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  std::unique_ptr<BoundForm> bound_;
  QFrame* panel2_;
  QLabel *heb_label1_, *heb_label2_, *table_name_lbl_, *index_name_lbl_;
  QProgressBar* bar_;
};

class QtProgressWindow : public uiport::ProgressWindow {
 public:
  explicit QtProgressWindow(uiport::FormRegistry& registry = uiport::FormRegistry::Process());
  ~QtProgressWindow() override;

  void ShowProgress(const std::string& table_name, const std::string& index_name) override;
  void SetProgressMax(int n) override;
  void AddProgressMax(int n) override;
  void SetProgressPosition(int n) override;

  TDatProgProgressFrm& Form() { return *form_; }
  const uiport::ProgressBarModel& Bar() const { return model_; }

 private:
  void UpdateBar();

  std::unique_ptr<TDatProgProgressFrm> form_;
  uiport::ProgressBarModel model_;
};

}  // namespace inxbld::ui
