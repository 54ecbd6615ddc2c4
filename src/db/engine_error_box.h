// The engine's own error box: the client library shows nothing for AdsShowError until a
// callback is registered. This one shows the error's text under the caller's title ("Ads
// Exception Error") through the user-interface port.
//
// Thread safety: register on the user-interface thread; the callback shows on the thread that
// called AdsShowError.
#pragma once

#include "dbengine/loader/engine_library.h"
#include "uiport/user_interface.h"

namespace inxbld::db {

// Registers the box on api's library; ui must outlive the registration (or be replaced by a
// later call, or removed with UnregisterEngineErrorBox).
void RegisterEngineErrorBox(const dbengine::EngineApi& api, uiport::UserInterface& ui);
void UnregisterEngineErrorBox(const dbengine::EngineApi& api);

}  // namespace inxbld::db
