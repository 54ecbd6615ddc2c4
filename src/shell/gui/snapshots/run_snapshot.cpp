// Saves a PNG of the progress window in the middle of a real rebuild run, for review (never run
// by the tests):
//
//   run_snapshot DEMO_ROOT [OUTPUT_FOLDER]   (default: window-snapshots in the build folder)
//
// DEMO_ROOT is an installation laid out by vlrdemo. The run is the tool's own (start-up checks,
// stop signal, engine, outcome) over the Qt windows, as if started from DEMO_ROOT/Program; the
// progress window is grabbed at the update halfway through the run's first pass
// (progress-window-run.png). Message boxes are printed instead of shown, so nothing waits for a
// click. Offscreen unless a display is chosen.
#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <cstdio>
#include <string>

#include "platform/env_wrapper.h"
#include "shell/rebuild_process.h"
#include "ui/application.h"
#include "ui/progress_window.h"
#include "ui/qt_user_interface.h"

namespace {

using namespace inxbld;

// The process as if its executable lay in the demo's program folder.
class DemoProgramEnv : public platform::EnvWrapper {
 public:
  explicit DemoProgramEnv(std::string executable)
      : EnvWrapper(platform::Env::Default()), executable_(std::move(executable)) {}
  std::string ExecutableFileName() override { return executable_; }
  std::string ModuleFileName() override { return executable_; }

 private:
  std::string executable_;
};

// The Qt progress window, grabbed once when its bar reaches half of its maximum.
class GrabbingProgress : public uiport::ProgressWindow {
 public:
  GrabbingProgress(std::unique_ptr<uiport::ProgressWindow> inner, QString path, bool* saved)
      : inner_(std::move(inner)), path_(std::move(path)), saved_(saved) {}
  void ShowProgress(const std::string& table_name, const std::string& index_name) override {
    inner_->ShowProgress(table_name, index_name);
    auto* qt = dynamic_cast<ui::QtProgressWindow*>(inner_.get());
    if (*saved_ || qt == nullptr || qt->Bar().Max() <= 0) return;
    if (qt->Bar().Position() * 2 < qt->Bar().Max()) return;
    *saved_ = qt->Form().grab().save(path_, "PNG");
    std::fprintf(*saved_ ? stdout : stderr, "%s %s at step %d of %d (%s, %s)\n",
                 *saved_ ? "saved" : "could not save", qPrintable(path_), qt->Bar().Position(),
                 qt->Bar().Max(), table_name.c_str(), index_name.c_str());
  }
  void SetProgressMax(int n) override { inner_->SetProgressMax(n); }
  void AddProgressMax(int n) override { inner_->AddProgressMax(n); }
  void SetProgressPosition(int n) override { inner_->SetProgressPosition(n); }

 private:
  std::unique_ptr<uiport::ProgressWindow> inner_;
  QString path_;
  bool* saved_;
};

// The Qt windows, with message boxes printed rather than waited for.
class SnapshotUserInterface : public uiport::UserInterface {
 public:
  SnapshotUserInterface(QString path, bool* saved) : path_(std::move(path)), saved_(saved) {}
  void ShowErrorMessage(const std::string& text) override { Print("Error", text); }
  void ShowCaptionedErrorMessage(const std::string& caption, const std::string& text) override {
    Print(caption, text);
  }
  void ShowPlainMessage(const std::string& text) override { Print("Message", text); }
  void ShowInformationMessage(const std::string& text) override { Print("Information", text); }
  void ShowAppMessage(const std::string& text) override { Print("Message", text); }
  void ShowRemoteSessionNotice() override { Print("Message", "remote-session notice"); }
  std::unique_ptr<uiport::ProgressWindow> CreateProgressWindow() override {
    return std::make_unique<GrabbingProgress>(windows_.CreateProgressWindow(), path_, saved_);
  }
  void SetBusyCursor(bool busy) override { windows_.SetBusyCursor(busy); }

 private:
  static void Print(const std::string& kind, const std::string& text) {
    std::printf("%s: %s\n", kind.c_str(), text.c_str());
  }
  ui::QtUserInterface windows_;
  QString path_;
  bool* saved_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: run_snapshot DEMO_ROOT [OUTPUT_FOLDER]\n");
    return 2;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  ui::Application app(argc, argv);
  const QString out =
      argc > 2 ? QString::fromLocal8Bit(argv[2])
               : QDir::cleanPath(QCoreApplication::applicationDirPath() + "/../window-snapshots");
  QDir folder(out);
  if (!folder.mkpath(".")) {
    std::fprintf(stderr, "cannot create %s\n", qPrintable(out));
    return 1;
  }
  bool saved = false;
  DemoProgramEnv env(std::string(argv[1]) + "/Program/VlrBldInx");
  SnapshotUserInterface ui(folder.filePath("progress-window-run.png"), &saved);
  bool completed = false;
  {
    shell::RebuildProcess process(env, ui, uiport::FormRegistry::Process());
    process.Start(nullptr);
    if (!process.RunStartupChecks()) return 1;
    completed = process.RunRebuild();
  }
  return saved && completed ? 0 : 1;
}
