/*
 * Builds and shows modal Qt message boxes with a single OK button. CaptionOf and IconOf map the
 * box kind to a caption resource and a Qt icon. BuildStandardMessageBox assembles a hidden box.
 * ShowStandardMessageBox runs it, and for information boxes it first lays the box out, binds it to
 * the forms registry and centres it over the active form.
 */
#include "ui/standard_message_box.h"

#include <QApplication>
#include <QPushButton>

#include "ui/ansi_text.h"
#include "ui/bound_form.h"
#include "uiport/text_resources.h"
#include "util/center_form.h"

namespace inxbld::ui {
namespace {

namespace id = uiport::text_id;

// The plain kind, and any value not listed, fall through to the application title.
std::string CaptionOf(StandardBox kind) {
  switch (kind) {
    case StandardBox::kError: return uiport::ResourceText(id::kCaptionError);
    case StandardBox::kInformation: return uiport::ResourceText(id::kCaptionInformation);
    case StandardBox::kPlain: break;
  }
  return uiport::ResourceText(id::kAppTitle);
}

QMessageBox::Icon IconOf(StandardBox kind) {
  switch (kind) {
    case StandardBox::kError: return QMessageBox::Critical;
    case StandardBox::kInformation: return QMessageBox::Information;
    case StandardBox::kPlain: break;
  }
  return QMessageBox::NoIcon;
}

}  // namespace

std::unique_ptr<QMessageBox> BuildStandardMessageBox(StandardBox kind, const std::string& text,
                                                     const std::string& caption) {
  // The parent is whatever window is active at call time, which may be none.
  auto box = std::make_unique<QMessageBox>(QApplication::activeWindow());
  box->setIcon(IconOf(kind));
  // A non-empty caller caption always wins over the kind's caption.
  box->setWindowTitle(FromAnsi(caption.empty() ? CaptionOf(kind) : caption));
  box->setTextFormat(Qt::PlainText);
  box->setText(DisplayText(text));
  QPushButton* ok = box->addButton(QMessageBox::Ok);
  ok->setText(FromAnsi(uiport::ResourceText(id::kButtonOK)));
  box->setDefaultButton(ok);
  // OK is both the default and the escape button, so Enter and Esc both close the box through it.
  box->setEscapeButton(ok);
  return box;
}

void ShowStandardMessageBox(StandardBox kind, const std::string& text, const std::string& caption,
                            uiport::FormRegistry& registry) {
  std::unique_ptr<QMessageBox> box = BuildStandardMessageBox(kind, text, caption);
  // Only the information box is positioned through the registry; the others are left to Qt's own
  // placement.
  if (kind == StandardBox::kInformation) {
    // Its final size is known once it is laid out; then it goes over the active form.
    box->ensurePolished();
    box->adjustSize();
    box->winId();  // the platform window exists: its frame counts in the placement
    // The bound form is declared after box, so it is destroyed first when the function returns,
    // while the box still exists.
    BoundForm bound(box.get(), "TMessageBox", "", "", registry);
    SyncScreenState(registry);
    util::CenterOverActiveForm(registry, bound);
    box->exec();
    return;
  }
  box->exec();
}

}  // namespace inxbld::ui
