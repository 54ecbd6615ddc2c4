// The desktop tool's window end to end on the offscreen platform: a click on "Start" runs the
// rebuild of a demo installation; the outcome box comes up while the stop signal stands and
// the window is disabled; afterwards the signal is gone and the window enabled again.
#include "shell/gui/window_process.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <filesystem>

#include <gtest/gtest.h>

#include "platform/test_env.h"
#include "shell/demo_installation.h"
#include "ui/modal_helper.h"

namespace inxbld::shell::testing {
namespace {

namespace fs = std::filesystem;

struct ShownBox {
  QString title, text;
  bool stop_file = false;
  bool window_enabled = true;
};

TEST(WindowProcessTest, StartRebuildsTheInstallation) {
  DemoInstallation demo;
  platform::TestEnv env;
  env.SetExecutableFileName(demo.Path("Program/VlrBldInx"));
  env.SetModuleFileName(demo.Path("Program/VlrBldInx"));
  const std::string stop_file = demo.Path("DBSys/VeloraStop.INI");
  {
    WindowProcess process(env, ProcessOptions{.install_crash_engine = false});
    ASSERT_TRUE(process.Create()) << demo.Log("VlrBldInx");
    ui::TForm1& window = process.Window();
    EXPECT_FALSE(window.isVisible()) << "shown by the entry after the checks";
    window.ShowCentred();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    std::vector<ShownBox> boxes;
    std::function<void(QWidget*)> on_box = [&](QWidget* w) {
      ShownBox box{w->windowTitle(), "", fs::exists(stop_file), window.isEnabled()};
      if (auto* message = qobject_cast<QMessageBox*>(w)) {
        box.text = message->text();
        message->button(QMessageBox::Ok)->click();
      } else {
        w->close();
      }
      boxes.push_back(box);
    };
    ui::testing::WhenModalShown(on_box);
    QTest::mouseClick(window.Button1(), Qt::LeftButton);

    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Completed Successfully");
    EXPECT_TRUE(boxes[0].stop_file);
    EXPECT_FALSE(boxes[0].window_enabled);
    EXPECT_FALSE(fs::exists(stop_file));
    EXPECT_TRUE(window.isEnabled());
    window.close();
  }
  const std::string log = demo.Log("VlrBldInx");
  EXPECT_NE(log.find("Proc_Name=MainFrm-Bld-Eof\r\nY"), std::string::npos) << log;
  // The window was the sender of nothing but the run: no start-up failure, no escape.
  EXPECT_EQ(log.find("VlrHlt"), std::string::npos);
}

TEST(WindowProcessTest, FailedEngineCheckEndsBeforeTheWindowIsShown) {
  DemoInstallation demo;
  fs::remove(demo.Path("Program/libace32.so"));
  platform::TestEnv env;
  env.SetExecutableFileName(demo.Path("Program/VlrBldInx"));
  env.SetModuleFileName(demo.Path("Program/VlrBldInx"));
  QString shown;
  ui::testing::WhenModalShown([&](QWidget* w) {
    if (auto* message = qobject_cast<QMessageBox*>(w)) {
      shown = message->text();
      message->button(QMessageBox::Ok)->click();
    }
  });
  {
    WindowProcess process(env, ProcessOptions{.install_crash_engine = false});
    EXPECT_FALSE(process.Create());
    EXPECT_FALSE(process.Window().isVisible());
  }
  EXPECT_TRUE(shown.startsWith("VlrBldInx operation stopped.")) << shown.toStdString();
  EXPECT_TRUE(shown.contains("libace32.so"));
  const std::string log = demo.Log("VlrBldInx");
  const size_t event = log.find("Proc_Name=VlrHlt-0");
  ASSERT_NE(event, std::string::npos) << log;
  EXPECT_NE(log.find("Sender_Class=TForm1"), std::string::npos) << log;
}

}  // namespace
}  // namespace inxbld::shell::testing
