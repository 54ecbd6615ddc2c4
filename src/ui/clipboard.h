// Puts a text on the clipboard as plain text.
//
// The text is ANSI bytes in the active code page; it is decoded for the clipboard, so that
// reading the clipboard back and encoding it gives the same bytes.
// Failure: raises uiport::Exception with the text resource "Cannot open clipboard" when the
// windowing system offers no clipboard.
// Thread safety: user-interface thread only.
#pragma once

#include <string_view>

namespace inxbld::ui {

void CopyToClipboard(std::string_view text);

}  // namespace inxbld::ui
