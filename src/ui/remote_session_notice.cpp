/*
 * Builds the remote-session notice dialog by hand: a fixed-size white window with four
 * resource-text labels, a clickable link label and a close button, placed at designed pixel
 * positions. After the widgets exist, a BoundForm ties the dialog into the forms registry, and
 * FormCreate applies the language rule. Link clicks go through RunGuarded with that bound form and
 * then to the injected URL opener. ShowRemoteSessionNotice runs the dialog modally on the stack.
 */
#include "ui/remote_session_notice.h"

#include <QDesktopServices>
#include <QMouseEvent>
#include <QScreen>
#include <QUrl>

#include "ui/ansi_text.h"
#include "ui/application.h"
#include "uiport/text_resources.h"

namespace inxbld::ui {
namespace {

namespace id = uiport::text_id;

// The client size handed to setFixedSize, so the user cannot resize the notice.
constexpr int kClientWidth = 350, kClientHeight = 145;

// The text is decoded from the resource's ANSI bytes and shown as plain text, so markup characters
// in it appear literally.
QLabel* MakeLabel(QWidget* parent, const char* name, std::string_view text_id, int left,
                  int top) {
  auto* label = new QLabel(FromAnsi(uiport::ResourceText(text_id)), parent);
  label->setObjectName(name);
  label->setTextFormat(Qt::PlainText);
  label->move(left, top);
  label->adjustSize();  // labels size themselves to their text
  return label;
}

// A label that reports clicks.
class LinkLabel : public QLabel {
 public:
  // on_click_ is called on every qualifying release; it is not checked for being empty.
  LinkLabel(QWidget* parent, std::function<void()> on_click)
      : QLabel(parent), on_click_(std::move(on_click)) {}

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    // Fires only when the left button is released inside the label, so pressing and then dragging
    // off the label does not count as a click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
      on_click_();
    }
    // The base handler still runs, so QLabel keeps its usual release behaviour.
    QLabel::mouseReleaseEvent(event);
  }

 private:
  std::function<void()> on_click_;
};

}  // namespace

UrlOpener DesktopUrlOpener() {
  // The result of openUrl is discarded, so a failed open is not reported.
  return [](const std::string& url) { QDesktopServices::openUrl(QUrl(QString::fromStdString(url))); };
}

// CustomizeWindowHint with only WindowTitleHint asks Qt for a title bar without close, minimise or
// maximise buttons.
TFrmVurUzuDisplayAdsMsg::TFrmVurUzuDisplayAdsMsg(UrlOpener open_url,
                                                 uiport::FormRegistry& registry)
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      open_url_(std::move(open_url)) {
  setObjectName("FrmVurUzuDisplayAdsMsg");
  setWindowTitle(FromAnsi(uiport::ResourceText(id::kRemoteCaption)));
  setFixedSize(kClientWidth, kClientHeight);
  const QFont font = DesignedFont("MS Sans Serif", 11);
  setFont(font);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, Qt::white);
  setPalette(palette);
  setAutoFillBackground(true);

  // Button1 first in the tab order: created first.
  button1_ = new QPushButton(FromAnsi(uiport::ResourceText(id::kRemoteClose)), this);
  button1_->setObjectName("Button1");
  button1_->setGeometry(138, 110, 75, 25);
  button1_->setAutoDefault(false);
  // Ends exec() with the result 2.
  connect(button1_, &QPushButton::clicked, this, [this] { done(2); });

  label2_ = MakeLabel(this, "Label2", id::kRemoteLine1, 16, 13);
  lbl_msg_ = MakeLabel(this, "LblMsg", id::kRemoteLine2, 16, 30);
  label3_ = MakeLabel(this, "Label3", id::kRemoteDot, 200, 48);
  label4_ = MakeLabel(this, "Label4", id::kRemoteLine3, 16, 54);

  // bound_ is read when the label is clicked, not when the lambda is built, so it is already set
  // even though it is only assigned further down.
  auto* link = new LinkLabel(this, [this] { RunGuarded(bound_.get(), [this] { LblUrlClick(); }); });
  link->setObjectName("LblUrl");
  link->setTextFormat(Qt::PlainText);
  link->setText(FromAnsi(uiport::ResourceText(id::kRemoteLink)));
  QFont link_font = font;
  link_font.setUnderline(true);
  link->setFont(link_font);
  QPalette link_palette = link->palette();
  link_palette.setColor(QPalette::WindowText, Qt::blue);
  link->setPalette(link_palette);
  link->setCursor(Qt::PointingHandCursor);
  link->move(16, 78);
  link->adjustSize();
  lbl_url_ = link;

  // Made after every child widget exists and before FormCreate, so the registry sees the finished
  // dialog.
  bound_ = std::make_unique<BoundForm>(this, "TFrmVurUzuDisplayAdsMsg",
                                       "VurUzuDisplayAdsMsg_Unit", "FrmVurUzuDisplayAdsMsg",
                                       registry);
  FormCreate();
}

// Releases the bound form first, while the dialog and its child widgets still exist; the QDialog
// destructor deletes the children afterwards.
TFrmVurUzuDisplayAdsMsg::~TFrmVurUzuDisplayAdsMsg() { bound_.reset(); }

void TFrmVurUzuDisplayAdsMsg::FormCreate() {
  // Only an exact match blanks the line; adjustSize then shrinks the label to its empty text.
  if (uiport::ResourceText(id::kLanguageCode) == "LNGHEB") {
    label4_->setText(QString());
    label4_->adjustSize();
  }
}

void TFrmVurUzuDisplayAdsMsg::LblUrlClick() {
  // An empty opener makes the click do nothing. The dialog stays open either way.
  if (open_url_) open_url_(kRemoteSessionsGuideUrl);
}

// Left empty, so Esc, and any other path that calls reject(), does not close the notice.
void TFrmVurUzuDisplayAdsMsg::reject() {}

void TFrmVurUzuDisplayAdsMsg::showEvent(QShowEvent* event) {
  // Centred on the screen each time it is shown.
  if (const QScreen* screen = this->screen(); screen != nullptr) {
    const QRect area = screen->geometry();
    // Uses the whole screen geometry. For example, a 1920 x 1080 screen at (0, 0) with the 350 x
    // 145 notice gives (785, 467), because integer division drops the half pixel.
    move(area.left() + (area.width() - width()) / 2, area.top() + (area.height() - height()) / 2);
  }
  QDialog::showEvent(event);
}

void ShowRemoteSessionNotice(const UrlOpener& open_url, uiport::FormRegistry& registry) {
  // exec() blocks until Close ends the dialog; the notice lives on the stack and is freed on
  // return.
  TFrmVurUzuDisplayAdsMsg notice(open_url, registry);
  notice.exec();
}

}  // namespace inxbld::ui
