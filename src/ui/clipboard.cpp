/*
 * Decodes the ANSI text in the active code page and sets it as the clipboard's plain text, raising
 * a resource-text exception when Qt offers no clipboard.
 */
#include "ui/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

#include "ui/ansi_text.h"
#include "uiport/exception.h"
#include "uiport/text_resources.h"

namespace inxbld::ui {

void CopyToClipboard(std::string_view text) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (clipboard == nullptr) {
    throw uiport::Exception(uiport::ResourceText(uiport::text_id::kCannotOpenClipboard));
  }
  clipboard->setText(FromAnsi(text), QClipboard::Clipboard);
}

}  // namespace inxbld::ui
