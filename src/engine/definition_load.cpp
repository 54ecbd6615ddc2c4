/*
 * Runs the definition file through its refusals in a fixed order: missing, then previous version,
 * then cut by the profile reader's buffers. The supplementary file is checked only when the
 * definition file itself fits. A refusal sets refusal and message and returns; a file that exists
 * but cannot be loaded throws instead of refusing.
 */
#include "engine/definition_load.h"

#include <stdexcept>

#include "engine/definition_file.h"
#include "engine/engine_texts.h"

namespace inxbld::engine {

DefinitionFileLoad LoadDefinitionFile(platform::Env& env, const std::string& path,
                                      const platform::ProfileFile* supplementary) {
  DefinitionFileLoad load;
  if (!env.FileExists(path)) {
    load.refusal = DefinitionFileLoad::Refusal::kMissing;
    load.message = MissingFileMsg(path, env.PathSeparator());
    return load;
  }
  if (!IsCurrentDefinitionFile(env, path)) {
    load.refusal = DefinitionFileLoad::Refusal::kPreviousVersion;
    load.message = OldVersionFileMsg();
    return load;
  }
  const platform::Status loaded = platform::ProfileFile::Load(env, path, &load.definitions);
  if (!loaded.ok()) throw std::runtime_error(path + ": " + loaded.ToString());
  // A list or value cut by the profile reader would rebuild tables under cut names.
  std::string cut = FindCutByReaderLimits(load.definitions);
  if (cut.empty() && supplementary != nullptr) {
    cut = FindCutByReaderLimits(*supplementary);
    // The prefix tells the reader of the message that the cut is in the supplementary file, not in
    // the file named by path.
    if (!cut.empty()) cut = std::string(kSupplementaryFileName) + ": " + cut;
  }
  if (!cut.empty()) {
    load.refusal = DefinitionFileLoad::Refusal::kCut;
    load.message = EngineText(engine_text::kCutDefinitionFile) + "\r\n" + path + "\r\n" + cut;
    // Cleared so that a refused load carries no definitions, since definitions is meant to hold
    // the whole file only when the load is not refused.
    load.definitions = platform::ProfileFile();
  }
  return load;
}

}  // namespace inxbld::engine
