/*
 * Keeps a uiport::Form in step with a Qt top-level window. The constructor stores itself as a
 * window property, filters the window's events, registers, and copies the state once. Later events
 * call Refresh or update the registry's active form. MoveTo goes the other way and moves the real
 * window.
 */
#include "ui/bound_form.h"

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QVariant>

#include "ui/ansi_text.h"

namespace inxbld::ui {
namespace {

constexpr char kBoundFormProperty[] = "inxbldBoundForm";

}  // namespace

BoundForm::BoundForm(QWidget* window, std::string class_name, std::string unit_name,
                     std::string name, uiport::FormRegistry& registry)
    : uiport::Form(std::move(class_name), std::move(unit_name), std::move(name)),
      window_(window),
      registry_(registry) {
  // Stored as void* in a dynamic property so Of can find this object from the widget alone; the
  // destructor clears it.
  window->setProperty(kBoundFormProperty, QVariant::fromValue(static_cast<void*>(this)));
  window->installEventFilter(this);
  registry_.RegisterForm(this);
  Refresh();
}

BoundForm::~BoundForm() {
  registry_.UnregisterForm(this);
  // window_ is a QPointer, null once the widget is gone, so a window destroyed first is not
  // touched.
  if (window_ != nullptr) {
    window_->removeEventFilter(this);
    window_->setProperty(kBoundFormProperty, QVariant());
  }
}

BoundForm* BoundForm::Of(const QWidget* window) {
  if (window == nullptr) return nullptr;
  const QVariant v = window->property(kBoundFormProperty);
  return v.isValid() ? static_cast<BoundForm*>(v.value<void*>()) : nullptr;
}

void BoundForm::Refresh() {
  if (window_ == nullptr) return;
  const QRect frame = window_->frameGeometry();
  // Bounds take the frame, including title bar and border, while the client origin comes from
  // geometry().
  SetBounds({frame.left(), frame.top(), frame.width(), frame.height()});
  const QPoint origin = window_->geometry().topLeft();  // screen position of the client area
  SetClientOrigin({origin.x(), origin.y()});
  SetCaption(ToAnsi(window_->windowTitle()));
  SetVisible(window_->isVisible());
  SetMinimized(window_->isMinimized());
  SetStayOnTop(window_->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

void BoundForm::MoveTo(int left, int top) {
  uiport::Form::MoveTo(left, top);
  if (window_ != nullptr) window_->move(left, top);
  Refresh();
}

bool BoundForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == window_) {
    switch (event->type()) {
      case QEvent::Move:
      case QEvent::Resize:
      case QEvent::Show:
      case QEvent::Hide:
      case QEvent::WindowStateChange:
        Refresh();
        break;
      case QEvent::ActivationChange:
        if (window_->isActiveWindow()) {
          registry_.SetActiveForm(this);
          registry_.BringToFront(this);
        } else if (registry_.ActiveForm() == this) {
          registry_.SetActiveForm(nullptr);
        }
        break;
      default:
        break;
    }
  }
  // Events are only observed; the base filter passes them on.
  return QObject::eventFilter(watched, event);
}

void SyncScreenState(uiport::FormRegistry& registry) {
  if (const QScreen* screen = QGuiApplication::primaryScreen(); screen != nullptr) {
    registry.SetScreenSize(screen->geometry().width(), screen->geometry().height());
  }
  BoundForm* active = BoundForm::Of(QApplication::activeWindow());
  if (active != nullptr) active->Refresh();
  // Set even when null, so a window without a BoundForm leaves no form active.
  registry.SetActiveForm(active);
}

}  // namespace inxbld::ui
