/*
 * Connects the engine client's show-error callback to the user-interface port: registering passes
 * the UserInterface as the context, and each AdsShowError then shows its text under its title.
 */
#include "db/engine_error_box.h"

namespace inxbld::db {
namespace {

// The error number is not shown; a null title or text is shown as empty.
void ShowEngineError(void* context, uint32_t code, const char* text, const char* title) {
  (void)code;
  auto* ui = static_cast<uiport::UserInterface*>(context);
  ui->ShowCaptionedErrorMessage(title ? title : "", text ? text : "");
}

}  // namespace

void RegisterEngineErrorBox(const dbengine::EngineApi& api, uiport::UserInterface& ui) {
  api.IxSetShowErrorCallback(&ShowEngineError, &ui);
}

void UnregisterEngineErrorBox(const dbengine::EngineApi& api) {
  api.IxSetShowErrorCallback(nullptr, nullptr);
}

}  // namespace inxbld::db
