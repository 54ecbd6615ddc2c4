// The rebuild engine's user-visible fixed texts, kept as text resources so that a language
// module can replace them. EngineText registers the built-in defaults on first use.
//
// Thread safety: the first call registers the defaults; make it before other threads read.
#pragma once

#include <string>
#include <string_view>

namespace inxbld::engine {

namespace engine_text {
inline constexpr std::string_view kFile = "InxFileWord";                // "File"
inline constexpr std::string_view kNotFound = "InxNotFound";            // "Not found"
inline constexpr std::string_view kInstallIn = "InxInstallIn";          // "Install in partition"
inline constexpr std::string_view kTryAgain = "InxTryAgain";            // "and try again"
inline constexpr std::string_view kPreviousVersion = "InxPreviousVersion";
inline constexpr std::string_view kReplaceNewer = "InxReplaceNewer";
inline constexpr std::string_view kOutOfDate = "InxOutOfDate";
inline constexpr std::string_view kDownloadLatest = "InxDownloadLatest";
inline constexpr std::string_view kCutDefinitionFile = "InxCutDefinitionFile";
}  // namespace engine_text

// The process's text for id (a language module's replacement, else the built-in default).
const std::string& EngineText(std::string_view id);

}  // namespace inxbld::engine
