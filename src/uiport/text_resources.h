// The user-visible fixed texts of the product: single-byte ANSI strings in a table keyed by an
// id. A language module may replace any of them before the first window opens; the id
// "LanguageCode" names the interface language ("LNGHEB" unless replaced).
//
// Subsystems above this one add their own defaults with AddDefault (an id may be given a
// default once; a replacement made by a language module wins over every default).
//
// Thread safety: fill the table during start-up, before other threads run; afterwards Get is
// safe from any thread as long as nobody writes.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace inxbld::uiport {

namespace text_id {
inline constexpr std::string_view kLanguageCode = "LanguageCode";
inline constexpr std::string_view kAppTitle = "AppTitle";
inline constexpr std::string_view kMainCaption = "MainCaption";
inline constexpr std::string_view kStartButton = "StartButton";
inline constexpr std::string_view kCompletedSuccessfully = "CompletedSuccessfully";
inline constexpr std::string_view kRebuildFailed = "RebuildFailed";
inline constexpr std::string_view kProgressCaption = "ProgressCaption";
inline constexpr std::string_view kProgressTableLabel = "ProgressTableLabel";
inline constexpr std::string_view kProgressIndexLabel = "ProgressIndexLabel";
inline constexpr std::string_view kCaptionWarning = "CaptionWarning";
inline constexpr std::string_view kCaptionError = "CaptionError";
inline constexpr std::string_view kCaptionInformation = "CaptionInformation";
inline constexpr std::string_view kCaptionConfirm = "CaptionConfirm";
inline constexpr std::string_view kButtonYes = "ButtonYes";
inline constexpr std::string_view kButtonNo = "ButtonNo";
inline constexpr std::string_view kButtonOK = "ButtonOK";
inline constexpr std::string_view kButtonCancel = "ButtonCancel";
inline constexpr std::string_view kButtonAbort = "ButtonAbort";
inline constexpr std::string_view kButtonRetry = "ButtonRetry";
inline constexpr std::string_view kButtonIgnore = "ButtonIgnore";
inline constexpr std::string_view kButtonAll = "ButtonAll";
inline constexpr std::string_view kButtonNoToAll = "ButtonNoToAll";
inline constexpr std::string_view kButtonYesToAll = "ButtonYesToAll";
inline constexpr std::string_view kButtonHelp = "ButtonHelp";
inline constexpr std::string_view kCannotOpenClipboard = "CannotOpenClipboard";
inline constexpr std::string_view kRemoteCaption = "RemoteCaption";
inline constexpr std::string_view kRemoteLine1 = "RemoteLine1";
inline constexpr std::string_view kRemoteLine2 = "RemoteLine2";
inline constexpr std::string_view kRemoteDot = "RemoteDot";
inline constexpr std::string_view kRemoteLine3 = "RemoteLine3";
inline constexpr std::string_view kRemoteLink = "RemoteLink";
inline constexpr std::string_view kRemoteClose = "RemoteClose";
inline constexpr std::string_view kUnhandledExceptionTemplate = "UnhandledExceptionTemplate";
}  // namespace text_id

class TextResources {
 public:
  // Loaded with the built-in texts of the ids above.
  TextResources();

  // The replacement when a language module gave one, else the default; empty text for an id
  // that has neither.
  const std::string& Get(std::string_view id) const;
  bool Has(std::string_view id) const;
  // Gives id a default. Returns false (and changes nothing) when it already has one.
  bool AddDefault(std::string_view id, std::string_view text);
  // A language module's replacement for id.
  void Replace(std::string_view id, std::string_view text);

  // The process's table. Never destroyed.
  static TextResources& Process();

 private:
  std::map<std::string, std::string, std::less<>> defaults_;
  std::map<std::string, std::string, std::less<>> replaced_;
};

// Shorthand for TextResources::Process().Get(id).
const std::string& ResourceText(std::string_view id);

}  // namespace inxbld::uiport
