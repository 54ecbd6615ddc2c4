#include "ui/progress_window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QScreen>
#include <QWindow>
#include <qdrawutil.h>

#include "ui/ansi_text.h"
#include "ui/application.h"
#include "uiport/text_resources.h"

namespace inxbld::ui {
namespace {

namespace id = uiport::text_id;

constexpr int kClientWidth = 437, kClientHeight = 106;
constexpr int kExposeWaitMs = 500;

// A panel with a lowered outer and a raised inner bevel.
class BevelPanel : public QFrame {
 public:
  explicit BevelPanel(QWidget* parent) : QFrame(parent) { setContentsMargins(2, 2, 2, 2); }

 protected:
  void paintEvent(QPaintEvent* /*event*/) override {
    QPainter painter(this);
    const QPalette& pal = palette();
    qDrawShadePanel(&painter, rect(), pal, /*sunken=*/true, 1);
    qDrawShadePanel(&painter, rect().adjusted(1, 1, -1, -1), pal, /*sunken=*/false, 1);
  }
};

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, int left, int top) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  label->setTextFormat(Qt::PlainText);
  label->move(left, top);
  label->adjustSize();
  return label;
}

// Paints the window now and hands the result to the screen. The windowing system shows a
// window's pixels only once it has exposed it, and it tells so through the event queue: its
// events are taken, the user's input is left queued for later, as the run does not serve the
// user meanwhile.
void PaintNow(QWidget& window) {
  window.repaint();
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace

TDatProgProgressFrm::TDatProgProgressFrm(uiport::FormRegistry& registry)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName("DatProgProgressFrm");
  setWindowTitle(FromAnsi(uiport::ResourceText(id::kProgressCaption)));
  setFixedSize(kClientWidth, kClientHeight);
  const QFont font = DesignedFont("MS Sans Serif", 13);
  setFont(font);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, pal.color(QPalette::Button));  // button face
  setPalette(pal);
  setAutoFillBackground(true);

  panel2_ = new BevelPanel(this);
  panel2_->setObjectName("Panel2");
  panel2_->setGeometry(0, 0, kClientWidth, kClientHeight);

  heb_label1_ = MakeLabel(panel2_, "HebLabel1",
                          FromAnsi(uiport::ResourceText(id::kProgressTableLabel)), 12, 13);
  heb_label1_->resize(std::max(55, heb_label1_->width()), 16);
  heb_label2_ =
      MakeLabel(panel2_, "HebLabel2", FromAnsi(uiport::ResourceText(id::kProgressIndexLabel)),
                12, 35);
  heb_label2_->setGeometry(12, 35, 51, 16);  // fixed size
  table_name_lbl_ = MakeLabel(panel2_, "TableNameLbl", "TableNameLbl", 94, 13);
  index_name_lbl_ = MakeLabel(panel2_, "Indexnamelbl", "Indexnamelbl", 94, 35);

  bar_ = new QProgressBar(panel2_);
  bar_->setObjectName("VlrProgressBar1");
  bar_->setGeometry(12, 72, 409, 19);
  bar_->setTextVisible(false);  // smooth, as the platform's bar
  bar_->setRange(0, uiport::ProgressBarModel::kInitialMax);
  bar_->setValue(0);

  bound_ = std::make_unique<BoundForm>(this, "TDatProgProgressFrm", "DatProgProgressForm",
                                       "DatProgProgressFrm", registry);
}

TDatProgProgressFrm::~TDatProgProgressFrm() { bound_.reset(); }

void TDatProgProgressFrm::ShowCentred() {
  if (const QScreen* screen = this->screen(); screen != nullptr) {
    const QRect area = screen->geometry();
    move(area.left() + (area.width() - width()) / 2, area.top() + (area.height() - height()) / 2);
  }
  show();
}

void TDatProgProgressFrm::closeEvent(QCloseEvent* event) { event->ignore(); }

QtProgressWindow::QtProgressWindow(uiport::FormRegistry& registry)
    : form_(std::make_unique<TDatProgProgressFrm>(registry)) {
  form_->ShowCentred();
  // The first picture needs the window on the screen: wait (briefly) until it is exposed.
  QElapsedTimer waited;
  waited.start();
  while (form_->windowHandle() != nullptr && !form_->windowHandle()->isExposed() &&
         waited.elapsed() < kExposeWaitMs) {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
  }
  PaintNow(*form_);
}

QtProgressWindow::~QtProgressWindow() = default;

void QtProgressWindow::ShowProgress(const std::string& table_name,
                                    const std::string& index_name) {
  if (table_name.empty() && index_name.empty()) {
    form_->show();
  } else {
    model_.Step();
    UpdateBar();
  }
  form_->TableNameLbl()->setText(FromAnsi(table_name));
  form_->TableNameLbl()->adjustSize();
  form_->Indexnamelbl()->setText(FromAnsi(index_name));
  form_->Indexnamelbl()->adjustSize();
  PaintNow(*form_);  // at once: the run does not return to the message loop
}

void QtProgressWindow::SetProgressMax(int n) {
  model_.SetMax(n);
  UpdateBar();
}

void QtProgressWindow::AddProgressMax(int n) {
  model_.AddMax(n);
  UpdateBar();
}

void QtProgressWindow::SetProgressPosition(int n) {
  model_.SetPosition(n);
  UpdateBar();
}

void QtProgressWindow::UpdateBar() {
  // A maximum of 0 shows an empty bar (Qt would show a busy indicator for an empty range).
  const int max = std::max(model_.Max(), 0);
  form_->VlrProgressBar1()->setRange(0, max > 0 ? max : 1);
  form_->VlrProgressBar1()->setValue(model_.Position());
}

}  // namespace inxbld::ui
