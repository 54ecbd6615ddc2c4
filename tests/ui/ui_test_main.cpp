// GoogleTest entry of the window tests: one application object for the whole run, on the
// offscreen platform unless the caller chose another.
#include <gtest/gtest.h>

#include <QtGlobal>

#include "ui/application.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  ::testing::InitGoogleTest(&argc, argv);
  inxbld::ui::Application app(argc, argv);
  return RUN_ALL_TESTS();
}
