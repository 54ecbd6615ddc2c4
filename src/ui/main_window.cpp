/*
 * Builds the fixed-size main window with one start button and binds it to the registry as the main
 * form. The button click and the close are routed to the caller's handlers under RunGuarded, with
 * this form as sender.
 */
#include "ui/main_window.h"

#include <QCloseEvent>
#include <QScreen>

#include "ui/ansi_text.h"
#include "ui/application.h"
#include "uiport/text_resources.h"

namespace inxbld::ui {
namespace {

namespace id = uiport::text_id;

constexpr int kClientWidth = 292, kClientHeight = 166;

}  // namespace

TForm1::TForm1(MainWindowHandlers handlers, uiport::FormRegistry& registry)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                           Qt::WindowCloseButtonHint),
      handlers_(std::move(handlers)),
      registry_(registry) {
  setObjectName("Form1");
  setWindowTitle(FromAnsi(uiport::ResourceText(id::kMainCaption)));
  setFixedSize(kClientWidth, kClientHeight);
  const QFont font = DesignedFont("MS Sans Serif", 11);
  setFont(font);

  button1_ = new QPushButton(FromAnsi(uiport::ResourceText(id::kStartButton)), this);
  button1_->setObjectName("Button1");
  button1_->setGeometry(108, 70, 75, 25);
  button1_->setFocus();

  bound_ = std::make_unique<BoundForm>(this, "TForm1", "MaimInxBld_Unit", "Form1", registry_);
  registry_.SetMainForm(bound_.get());

  connect(button1_, &QPushButton::clicked, this, [this] {
    if (handlers_.button1_click) RunGuarded(bound_.get(), [this] { handlers_.button1_click(*this); });
  });
}

TForm1::~TForm1() {
  // Clears the main form only if it is still this one, then destroys the BoundForm while the
  // widget still exists, so it can remove its filter and property.
  if (registry_.MainForm() == bound_.get()) registry_.SetMainForm(nullptr);
  bound_.reset();
}

void TForm1::ShowCentred() {
  if (const QScreen* screen = this->screen(); screen != nullptr) {
    const QRect area = screen->geometry();
    // Example: for a 1920x1080 screen, left = (1920-292)/2 = 814 and top = (1080-166)/2 = 457.
    move(area.left() + (area.width() - width()) / 2, area.top() + (area.height() - height()) / 2);
  }
  show();
}

void TForm1::closeEvent(QCloseEvent* event) {
  if (!isEnabled()) {  // a run is under way
    event->ignore();
    return;
  }
  // The close handler runs before the event is accepted; an exception it raises is logged and the
  // window still closes.
  if (handlers_.form_close) RunGuarded(bound_.get(), [this] { handlers_.form_close(*this); });
  event->accept();
}

}  // namespace inxbld::ui
