/*
 * Identifies the running module lazily: Load fetches its path from the Env once and decides from
 * the name whether it is a shared library. Both accessors call Load first, and MakeModuleLogName
 * builds log names from these answers and the executable's name.
 */
#include "install/module_info.h"

#include "install/path_text.h"
#include "util/text.h"

namespace inxbld::install {

bool IsSharedLibraryPath(std::string_view path, char sep) {
  const std::string ext = util::UpperAscii(ExtractFileExt(path, sep));
  if (ext == ".DLL" || ext == ".SO" || ext == ".DYLIB") return true;
  // Versioned shared objects: libname.so.1, libname.so.1.2
  return util::UpperAscii(ExtractFileName(path, sep)).find(".SO.") != std::string::npos;
}

void ModuleInfo::Load() {
  // is_dll_ also serves as the loaded flag, so path_ is read from the Env only once.
  if (is_dll_.has_value()) return;
  path_ = env_.ModuleFileName();
  is_dll_ = IsSharedLibraryPath(path_, env_.PathSeparator());
}

const std::string& ModuleInfo::GetModuleFilePath() {
  Load();
  return path_;
}

bool ModuleInfo::IsModuleDLL() {
  Load();
  return *is_dll_;
}

std::string ModuleInfo::MakeModuleLogName(std::string_view prefix, std::string_view suffix) {
  const char sep = env_.PathSeparator();
  std::string name(prefix);
  // For example, prefix "Err_", module "C:\x\Hook.dll", executable "C:\x\Crm.exe" and suffix
  // ".log" give "Err_Hook_Crm.log". A non-DLL module gives "Err_Crm.log".
  if (IsModuleDLL()) name += ExtractBaseName(GetModuleFilePath(), sep) + "_";
  name += ExtractBaseName(env_.ExecutableFileName(), sep);
  name += suffix;
  return name;
}

}  // namespace inxbld::install
