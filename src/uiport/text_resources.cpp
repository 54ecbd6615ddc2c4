/*
 * Two maps keyed by id hold the texts. defaults_ is filled from the built-in table at construction
 * and extended by AddDefault, and replaced_ is written by Replace. Get and Has look in replaced_
 * first, so a replacement wins over any default, whichever was added first. Process hands out one
 * table that is created on first use and never destroyed, and ResourceText reads through it.
 */
#include "uiport/text_resources.h"

namespace inxbld::uiport {
namespace {

// Each entry pairs an id with its text; string_view members let the table be constexpr.
struct BuiltInText {
  std::string_view id;
  std::string_view text;
};

// Built-in texts in the Windows ANSI code page ("\x85" is the ellipsis). The unhandled-exception
// template keeps its line feed + carriage return pairs.
constexpr BuiltInText kBuiltIn[] = {
    {text_id::kLanguageCode, "LNGHEB"},
    {text_id::kAppTitle, "VlrBldInx"},
    {text_id::kMainCaption, "Rebuild Indexes "},
    {text_id::kStartButton, "Start"},
    {text_id::kCompletedSuccessfully, "Completed Successfully"},
    {text_id::kRebuildFailed, "Error in Indexes Rebuild "},
    {text_id::kProgressCaption, "Index Building Status"},
    {text_id::kProgressTableLabel, "Table Name"},
    {text_id::kProgressIndexLabel, "Index"},
    {text_id::kCaptionWarning, "Warning"},
    {text_id::kCaptionError, "Error"},
    {text_id::kCaptionInformation, "Information"},
    {text_id::kCaptionConfirm, "Confirm"},
    {text_id::kButtonYes, "&Yes"},
    {text_id::kButtonNo, "&No"},
    {text_id::kButtonOK, "OK"},
    {text_id::kButtonCancel, "Cancel"},
    {text_id::kButtonAbort, "&Abort"},
    {text_id::kButtonRetry, "&Retry"},
    {text_id::kButtonIgnore, "&Ignore"},
    {text_id::kButtonAll, "&All"},
    {text_id::kButtonNoToAll, "N&o to All"},
    {text_id::kButtonYesToAll, "Yes to &All"},
    {text_id::kButtonHelp, "&Help"},
    {text_id::kCannotOpenClipboard, "Cannot open clipboard"},
    {text_id::kRemoteCaption, "Message"},
    {text_id::kRemoteLine1, "You can run VeloraCRM while using remote control technologies"},
    {text_id::kRemoteLine2, "such as Remote Desktop, Terminal Services and Citrix."},
    {text_id::kRemoteDot, "."},
    {text_id::kRemoteLine3, "Please use the link below for more information on how to allow this."},
    {text_id::kRemoteLink, "Learn More"},
    {text_id::kRemoteClose, "Close"},
    {text_id::kUnhandledExceptionTemplate,
     "Ooopppsss\x85\n\r\n\rThe following message has been recorded:\n\r\n\r%s\n\r\n\rIf the above "
     "message/solution is not clear, and you are still encountering problems, we recommend you "
     "log out from Velora, log in again and retry.\n\r"},
};

}  // namespace

TextResources::TextResources() {
  // emplace keeps the first text for an id, so a repeated id in kBuiltIn would not overwrite an
  // earlier one.
  for (const BuiltInText& t : kBuiltIn) defaults_.emplace(std::string(t.id), std::string(t.text));
}

const std::string& TextResources::Get(std::string_view id) const {
  // The empty string is static because Get returns a reference that must outlive the call.
  static const std::string kEmpty;
  // The std::less<> maps accept the string_view directly, so a lookup builds no std::string.
  if (auto it = replaced_.find(id); it != replaced_.end()) return it->second;
  if (auto it = defaults_.find(id); it != defaults_.end()) return it->second;
  return kEmpty;
}

bool TextResources::Has(std::string_view id) const {
  return replaced_.find(id) != replaced_.end() || defaults_.find(id) != defaults_.end();
}

bool TextResources::AddDefault(std::string_view id, std::string_view text) {
  // emplace reports false and keeps the old text when the id already has a default; replaced_ is
  // not consulted.
  return defaults_.emplace(std::string(id), std::string(text)).second;
}

void TextResources::Replace(std::string_view id, std::string_view text) {
  // operator[] overwrites, so the latest replacement for an id wins.
  replaced_[std::string(id)] = std::string(text);
}

TextResources& TextResources::Process() {
  // The table is allocated once and never deleted, so references from Get stay valid even while
  // other static objects are being destroyed.
  static TextResources* table = new TextResources();
  return *table;
}

const std::string& ResourceText(std::string_view id) { return TextResources::Process().Get(id); }

}  // namespace inxbld::uiport
