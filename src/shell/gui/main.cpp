// VlrBldInx: the desktop index rebuild tool. Its window's creation runs the start-up checks
// (the process ends when one fails); "Start" rebuilds every index of the installation whose
// program folder holds this executable.
#include "platform/env.h"
#include "shell/gui/window_process.h"
#include "ui/application.h"

int main(int argc, char** argv) {
  using namespace inxbld;
  ui::Application app(argc, argv);
  shell::WindowProcess process(*platform::Env::Default());
  if (!process.Create()) return 1;
  process.Window().ShowCentred();
  return app.exec();
}
