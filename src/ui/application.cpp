#include "ui/application.h"

#include <QFont>
#include <QWidget>
#include <exception>

#include "log/event_service.h"
#include "ui/bound_form.h"

namespace inxbld::ui {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
  InstallFontFallbacks();
}

bool Application::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& e) {
    log::HandleApplicationException(SenderOf(receiver), e);
    return false;
  }
}

void InstallFontFallbacks() {
  const QStringList sans = {"Microsoft Sans Serif", "Liberation Sans", "Arimo", "DejaVu Sans"};
  QFont::insertSubstitutions("MS Sans Serif", sans);
  QFont::insertSubstitutions("Arial", {"Liberation Sans", "Arimo", "DejaVu Sans"});
}

void RunGuarded(const uiport::Describable* sender, const std::function<void()>& handler) {
  try {
    handler();
  } catch (const std::exception& e) {
    log::HandleApplicationException(sender, e);
  }
}

const uiport::Describable* SenderOf(const QObject* object) {
  const auto* widget = qobject_cast<const QWidget*>(object);
  return widget != nullptr ? BoundForm::Of(widget->window()) : nullptr;
}

}  // namespace inxbld::ui
