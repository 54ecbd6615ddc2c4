/*
 * Supplies the engine's fixed texts through the process's text resources. The first EngineText
 * call registers every built-in default, once per process. Each later call returns whatever text
 * the resources hold for the id.
 */
#include "engine/engine_texts.h"

#include <mutex>

#include "uiport/text_resources.h"

namespace inxbld::engine {

namespace {

void AddDefaults() {
  auto& texts = uiport::TextResources::Process();
  texts.AddDefault(engine_text::kFile, "File");
  texts.AddDefault(engine_text::kNotFound, "Not found");
  texts.AddDefault(engine_text::kInstallIn, "Install in partition");
  texts.AddDefault(engine_text::kTryAgain, "and try again");
  texts.AddDefault(engine_text::kPreviousVersion,
                   "you have installed belongs to a previous version");
  texts.AddDefault(engine_text::kReplaceNewer, "Replace with newer version");
  texts.AddDefault(engine_text::kOutOfDate,
                   "This index rebuild program is out of date and cannot be used with the "
                   "version of VeloraCRM you have installed.");
  texts.AddDefault(engine_text::kDownloadLatest, "Please download the latest program and try again");
  texts.AddDefault(engine_text::kCutDefinitionFile,
                   "The index definition file is too large to be read completely:");
}

}  // namespace

const std::string& EngineText(std::string_view id) {
  static std::once_flag once;
  // call_once makes concurrent first callers wait until all defaults are added, so no EngineText
  // lookup runs before its default is registered.
  std::call_once(once, AddDefaults);
  return uiport::ResourceText(id);
}

}  // namespace inxbld::engine
