#include "ui/application.h"

#include <QFont>
#include <QFontInfo>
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
    // False: the event counts as not handled, and the exception does not propagate out of the
    // event loop.
    return false;
  }
}

void InstallFontFallbacks() {
  // The designed texts fill their windows in the narrow bitmap font: a condensed face keeps
  // them inside the fixed client areas.
  QFont::insertSubstitutions("MS Sans Serif", {"Microsoft Sans Serif", "DejaVu Sans Condensed",
                                               "Liberation Sans", "DejaVu Sans"});
  QFont::insertSubstitutions("Arial", {"Liberation Sans", "Arimo", "DejaVu Sans"});
}

QFont DesignedFont(const QString& family, int pixel_size) {
  QFont font(family);
  font.setPixelSize(pixel_size);
  if (QFontInfo(font).family().compare(family, Qt::CaseInsensitive) != 0) {
    font.setLetterSpacing(QFont::AbsoluteSpacing, -0.1);
  }
  return font;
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
  // window() climbs to the top-level widget; non-widgets, and windows without a BoundForm, give
  // nullptr.
  return widget != nullptr ? BoundForm::Of(widget->window()) : nullptr;
}

}  // namespace inxbld::ui
