// The platform's standard message boxes, one "OK" button each:
//  * error:       error icon, caption "Error" (or a caption of the caller's);
//  * plain:       no icon, the application's title as caption;
//  * information: information icon, caption "Information", centred over the active form.
// The others are centred over the active window as the windowing system does it.
//
// Texts are ANSI bytes, decoded only for showing. Thread safety: user-interface thread only.
#pragma once

#include <QMessageBox>
#include <memory>
#include <string>

#include "uiport/form_registry.h"

namespace inxbld::ui {

enum class StandardBox { kError, kPlain, kInformation };

// A new, hidden box of that kind; an empty caption takes the kind's own.
std::unique_ptr<QMessageBox> BuildStandardMessageBox(StandardBox kind, const std::string& text,
                                                     const std::string& caption = {});

// Builds the box, places it (information: CenterOverActiveForm), shows it modally, frees it.
void ShowStandardMessageBox(StandardBox kind, const std::string& text,
                            const std::string& caption = {},
                            uiport::FormRegistry& registry = uiport::FormRegistry::Process());

}  // namespace inxbld::ui
