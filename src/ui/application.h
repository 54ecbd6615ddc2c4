// The windowed application: the Qt application object of the desktop executable and the GUI
// tests, and the guard every event handler of ours runs under.
//
// An exception that leaves one of our handlers, or any other event handler Qt calls, reaches
// the activity log's application exception handler (log::HandleApplicationException) with the
// window it happened in as sender; the message loop goes on and nothing is shown.
//
// The designed fonts ("MS Sans Serif", "Arial") are looked up first; where the system has none
// of them, the nearest sans-serif font of the system stands in.
//
// Thread safety: user-interface thread only.
#pragma once

#include <QApplication>
#include <QFont>
#include <functional>

#include "uiport/object_description.h"

namespace inxbld::ui {

class Application : public QApplication {
 public:
  Application(int& argc, char** argv);

  bool notify(QObject* receiver, QEvent* event) override;
};

// Registers the stand-ins for the designed fonts. Idempotent; called by Application.
void InstallFontFallbacks();

// The designed font of a window: family at a pixel height. Where the family is missing, its
// stand-in is set a little tighter so that the designed texts keep inside the fixed client
// areas that were laid out for the narrow bitmap font.
QFont DesignedFont(const QString& family, int pixel_size);

// Runs handler; an exception it raises goes to the application exception handler with sender.
void RunGuarded(const uiport::Describable* sender, const std::function<void()>& handler);

// The Describable of the window an object lives in (its BoundForm), or nullptr.
const uiport::Describable* SenderOf(const QObject* object);

}  // namespace inxbld::ui
