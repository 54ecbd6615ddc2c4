/*
 * Converts between the single-byte ANSI code page and UTF-16 using two calls each time: one
 * measures the output, and a second fills a buffer of exactly that size. AnsiFromWide and
 * AnsiFromWideLossy share Convert and differ only in whether a substituted character counts as
 * failure.
 */
#include "platform/win32_text.h"

#include "platform/win32_api.h"

namespace inxbld::platform {

std::wstring WideFromAnsi(std::string_view text) {
  // Empty input gives an empty string without calling the system.
  if (text.empty()) return {};
  const int n = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()),
                                    nullptr, 0);
  // If measuring fails, n is 0 and the result is an empty string.
  std::wstring out(static_cast<size_t>(n), L'\0');
  if (n > 0) {
    MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
  }
  return out;
}

namespace {

bool Convert(std::wstring_view text, std::string* out, bool strict) {
  out->clear();
  if (text.empty()) return true;
  BOOL used_default = FALSE;
  // UTF-7/UTF-8 code pages refuse the default-character arguments.
  const bool ask = GetACP() != CP_UTF8;
  const DWORD flags = strict && ask ? WC_NO_BEST_FIT_CHARS : 0;
  const int n = WideCharToMultiByte(CP_ACP, flags, text.data(), static_cast<int>(text.size()),
                                    nullptr, 0, nullptr, ask ? &used_default : nullptr);
  if (n <= 0) return false;
  out->resize(static_cast<size_t>(n));
  WideCharToMultiByte(CP_ACP, flags, text.data(), static_cast<int>(text.size()), out->data(), n,
                      nullptr, nullptr);
  // Strict mode fails when the measuring call reported a default-character substitution; lossy
  // mode keeps the substituted text.
  return !(strict && used_default);
}

}  // namespace

bool AnsiFromWide(std::wstring_view text, std::string* out) { return Convert(text, out, true); }

std::string AnsiFromWideLossy(std::wstring_view text) {
  std::string out;
  Convert(text, &out, false);
  return out;
}

}  // namespace inxbld::platform
