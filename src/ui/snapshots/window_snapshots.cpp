// Saves a PNG of every window of the tool for review, never run by the tests:
//
//   window_snapshots [OUTPUT_FOLDER]     (default: window-snapshots beside the executable's
//                                         folder, that is in the build folder)
//
// Main window, progress window in the middle of a run, the message dialog, the remote-session
// notice in both language variants, and each standard message box the tool shows (both
// outcomes, an error, the captioned engine error and the information box). Runs on the
// offscreen platform unless a display is chosen; on a real display (Xvfb will do) it also saves
// the progress window as the screen shows it during a run, progress-window-screen.png.
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QMessageBox>
#include <QPixmap>
#include <QScreen>
#include <QWidget>
#include <cstdio>
#include <string>

#include "ui/application.h"
#include "ui/main_window.h"
#include "ui/message_form.h"
#include "ui/progress_window.h"
#include "ui/remote_session_notice.h"
#include "ui/standard_message_box.h"
#include "uiport/text_resources.h"

namespace {

using namespace inxbld::ui;
namespace id = inxbld::uiport::text_id;

constexpr int kTitleHeight = 20;

// The window's client area under a plain title strip that shows its caption (the grab holds
// no frame of the windowing system).
QImage WithTitle(QWidget& window) {
  const QPixmap client = window.grab();
  QImage image(client.width(), client.height() + kTitleHeight, QImage::Format_RGB32);
  image.fill(QColor(0x2b, 0x4f, 0x81));
  QPainter painter(&image);
  painter.setPen(Qt::white);
  QFont font = window.font();
  font.setBold(true);
  painter.setFont(font);
  painter.drawText(QRect(6, 0, client.width() - 12, kTitleHeight),
                   Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, window.windowTitle());
  painter.drawPixmap(0, kTitleHeight, client);
  return image;
}

bool Save(QWidget& window, const QDir& folder, const QString& name) {
  window.show();
  QApplication::processEvents();
  window.repaint();
  const QString path = folder.filePath(name + ".png");
  const bool ok = WithTitle(window).save(path, "PNG");
  std::fprintf(ok ? stdout : stderr, "%s %s (%dx%d)\n", ok ? "saved" : "could not save",
               qPrintable(path), window.width(), window.height());
  window.hide();
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  Application app(argc, argv);
  const QString out =
      argc > 1 ? QString::fromLocal8Bit(argv[1])
               : QDir::cleanPath(QCoreApplication::applicationDirPath() + "/../window-snapshots");
  QDir folder(out);
  if (!folder.mkpath(".")) {
    std::fprintf(stderr, "cannot create %s\n", qPrintable(out));
    return 1;
  }
  bool ok = true;

  TForm1 main_window({});
  main_window.ShowCentred();
  ok &= Save(main_window, folder, "main-window");
  main_window.show();

  {
    QtProgressWindow progress;
    progress.ShowProgress("", "");
    progress.SetProgressMax(12);
    progress.ShowProgress("CUSTOMER.ADT", "PRIMARY");
    progress.ShowProgress("CUSTOMER.ADT", "CUSTNAME");
    progress.ShowProgress("CUSTOMER.ADT", "CITY");
    progress.ShowProgress("ORDERS.ADT", "ORDERDATE");
    progress.ShowProgress("ORDERS.ADT", "CUSTREC");
    ok &= Save(progress.Form(), folder, "progress-window");
    if (QGuiApplication::platformName() != "offscreen") {
      // What a real screen shows in the middle of a run, with no message loop running.
      progress.Form().show();
      progress.ShowProgress("ORDERS.ADT", "TOTAL");
      const QRect g = progress.Form().geometry();
      const QString path = folder.filePath("progress-window-screen.png");
      const bool saved = QGuiApplication::primaryScreen()
                             ->grabWindow(0, g.x(), g.y(), g.width(), g.height())
                             .save(path, "PNG");
      std::printf("%s %s (from the screen)\n", saved ? "saved" : "could not save",
                  qPrintable(path));
      ok &= saved;
    }
  }

  {
    auto dialog = BuildMessageForm(
        "Cannot load the list of tables to rebuild.\r\nThe rebuild tool is older than the "
        "installed database version; please install the rebuild tool of this version.",
        DialogType::kCustom, ButtonSet{ButtonKind::kOK});
    ok &= Save(*dialog, folder, "message-dialog");
    auto short_dialog =
        BuildMessageForm("Short text", DialogType::kCustom, ButtonSet{ButtonKind::kOK});
    ok &= Save(*short_dialog, folder, "message-dialog-short");
    auto choices = BuildMessageForm("Rebuild every index now?", DialogType::kConfirmation,
                                    ButtonSet{ButtonKind::kYes, ButtonKind::kNo,
                                              ButtonKind::kCancel, ButtonKind::kHelp});
    ok &= Save(*choices, folder, "message-dialog-buttons");
  }

  {
    TFrmVurUzuDisplayAdsMsg hebrew(UrlOpener{}, inxbld::uiport::FormRegistry::Process());
    ok &= Save(hebrew, folder, "remote-session-notice");
    inxbld::uiport::TextResources::Process().Replace(id::kLanguageCode, "LNGENG");
    TFrmVurUzuDisplayAdsMsg other(UrlOpener{}, inxbld::uiport::FormRegistry::Process());
    ok &= Save(other, folder, "remote-session-notice-other-language");
    inxbld::uiport::TextResources::Process().Replace(id::kLanguageCode, "LNGHEB");
  }

  struct Box {
    StandardBox kind;
    std::string text, caption;
    const char* name;
  };
  const Box boxes[] = {
      {StandardBox::kPlain, inxbld::uiport::ResourceText(id::kCompletedSuccessfully), "",
       "outcome-completed"},
      {StandardBox::kPlain, inxbld::uiport::ResourceText(id::kRebuildFailed), "",
       "outcome-error"},
      {StandardBox::kError, "Table CUSTOMER.ADT is in use by another program.", "",
       "error-box"},
      {StandardBox::kError, "5132: The index file is damaged.", "Ads Exception Error",
       "engine-error-box"},
      {StandardBox::kInformation,
       "Ooopppsss\x85\n\r\n\rThe following message has been recorded:\n\r\n\rAccess violation",
       "", "information-box"},
  };
  for (const Box& b : boxes) {
    auto box = BuildStandardMessageBox(b.kind, b.text, b.caption);
    ok &= Save(*box, folder, b.name);
  }
  return ok ? 0 : 1;
}
