// crash_child <mode> <root>: a tool installation at <root> (<root>/Prog/VlrBldInx is the
// module, DBSys, Logs and DB beside Prog) that starts the activity log and the crash layer as
// the main window does, then:
//   unhandled  throws from crash_child_thrower.cpp and never catches
//   handled    throws, catches, logs the error and its stack, ends normally
//   hang       stops beating the heartbeat for 2.5 s, then ends normally
//   segv       writes through a null pointer
//   thread     throws without catching on a second thread
// User messages are appended to <root>/shown.txt.
#include <csignal>
#include <cstring>
#include <fstream>
#include <iostream>
#include <thread>

#include "crash/crash_engine.h"
#include "crash/report_manager.h"
#include "crash_child_thrower.h"
#include "install/installation_folders.h"
#include "log/event_service.h"
#include "platform/env_wrapper.h"
#include "uiport/user_interface.h"

namespace {

using namespace inxbld;

class ChildEnv : public platform::EnvWrapper {
 public:
  explicit ChildEnv(std::string module) : EnvWrapper(platform::Env::Default()), module_(module) {}
  std::string ModuleFileName() override { return module_; }
  std::string ExecutableFileName() override { return module_; }

 private:
  std::string module_;
};

class FileUi : public uiport::UserInterface {
 public:
  explicit FileUi(std::string path) : path_(std::move(path)) {}
  void ShowErrorMessage(const std::string& text) override { Append("error", text); }
  void ShowCaptionedErrorMessage(const std::string& caption, const std::string& text) override {
    Append("error", caption + ": " + text);
  }
  void ShowPlainMessage(const std::string& text) override { Append("plain", text); }
  void ShowInformationMessage(const std::string& text) override { Append("information", text); }
  void ShowAppMessage(const std::string& text) override { Append("app", text); }
  void ShowRemoteSessionNotice() override {}
  std::unique_ptr<uiport::ProgressWindow> CreateProgressWindow() override { return nullptr; }
  void SetBusyCursor(bool) override {}

 private:
  void Append(const std::string& kind, const std::string& text) {
    std::ofstream out(path_, std::ios::binary | std::ios::app);
    out << kind << ":" << text;
  }
  std::string path_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: crash_child <mode> <root>\n";
    return 2;
  }
  const std::string mode = argv[1];
  const std::string root = argv[2];
  ChildEnv env(root + "/Prog/VlrBldInx");
  FileUi ui(root + "/shown.txt");

  // Unit initialisation, then what the main window's creation does.
  install::StartInstallation(env);
  crash::StartHEMgr(install::Installation());
  crash::InstallCrashEngine(env);
  log::StartActivityLog(install::MakeModuleLogName("", ""));
  crash::HEMgr()->SetUserInterface(&ui);
  crash::InitEurekaLog(nullptr);
  crash::MainThreadHeartbeat();

  if (mode == "unhandled") {
    crash::child::ThrowFromThrower("nobody catches this");
  } else if (mode == "handled") {
    try {
      crash::child::ThrowFromThrower("caught below");
    } catch (const std::exception& e) {
      log::HandleEvent(nullptr, "Child-ERR", e.what(), &e);
      crash::WriteLastExceptionStack2Log("Child-1.1-ERR");
    }
  } else if (mode == "hang") {
    env.SleepMs(2500);
    crash::MainThreadHeartbeat();
  } else if (mode == "segv") {
    volatile int* nowhere = nullptr;
    *nowhere = 1;
  } else if (mode == "thread") {
    std::thread([] { crash::child::ThrowFromThrower("worker fails"); }).join();
  } else {
    std::cerr << "unknown mode " << mode << "\n";
    return 2;
  }

  // Finalisation.
  crash::UninstallCrashEngine();
  crash::StopHEMgr();
  log::StopActivityLog();
  install::StopInstallation();
  return 0;
}
