/*
 * Wires the main window's handlers to RebuildProcess and starts the heartbeat timer only after the
 * start-up checks passed, so a failed start never ticks.
 */
#include "shell/gui/window_process.h"

#include "crash/crash_engine.h"

namespace inxbld::shell {
namespace {

constexpr int kHeartbeatMs = 1000;

}  // namespace

WindowProcess::WindowProcess(platform::Env& env, ProcessOptions options)
    : process_(env, ui_, uiport::FormRegistry::Process(), options) {
  QObject::connect(&heartbeat_, &QTimer::timeout, [] { crash::MainThreadHeartbeat(); });
}

WindowProcess::~WindowProcess() {
  heartbeat_.stop();
  form_.reset();
}

bool WindowProcess::Create() {
  ui::MainWindowHandlers handlers;
  handlers.button1_click = [this](ui::TForm1& form) {
    // The form's enabled state is the set_enabled hook, so the window is disabled through the run
    // and enabled again afterwards, even on failure.
    process_.RunRebuild([&form](bool enabled) { form.setEnabled(enabled); });
  };
  handlers.form_close = [this](ui::TForm1&) { process_.WithdrawStopSignal(); };
  form_ = std::make_unique<ui::TForm1>(std::move(handlers));
  process_.Start(&form_->Bound());
  if (!process_.RunStartupChecks()) return false;
  heartbeat_.start(kHeartbeatMs);
  return true;
}

}  // namespace inxbld::shell
