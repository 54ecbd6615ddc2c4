/*
 * Tests for IsSharedLibraryPath and ModuleInfo. IsSharedLibraryPath decides from the last path
 * part alone whether a path names a shared library. ModuleInfo uses that answer to build log
 * names: an executable gives its own base name, and a shared library gives its own base name
 * joined by "_" to the host executable's base name. The module file name is read from the Env only
 * once.
 */
#include "install/module_info.h"

#include <gtest/gtest.h>

#include "platform/env_wrapper.h"

namespace inxbld::install {
namespace {

// Fixed module and executable names with a chosen separator; counts module-name requests.
class ModuleEnv : public platform::EnvWrapper {
 public:
  // Module and executable names are fixed, so each test chooses whether the module is the
  // executable itself or a library loaded into it. module_requests counts ModuleFileName calls so
  // the test can check the caching.
  ModuleEnv(std::string module, std::string executable, char sep)
      : EnvWrapper(nullptr), module_(std::move(module)), executable_(std::move(executable)),
        sep_(sep) {}
  std::string ModuleFileName() override {
    ++module_requests;
    return module_;
  }
  std::string ExecutableFileName() override { return executable_; }
  char PathSeparator() const override { return sep_; }

  std::string module_;
  std::string executable_;
  char sep_;
  int module_requests = 0;
};

TEST(IsSharedLibraryPathTest, DecidesByTheFileNameAlone) {
  struct Case {
    const char* path;
    char sep;
    bool expected;
  };
  // The rules: ".dll" in any letter case, ".so" with or without trailing version parts, and
  // ".dylib". The match must be at the end of the file name, so ".dll.bak" fails.
  const Case cases[] = {
      {"D:\\Velora\\Tools\\VlrHook.DLL", '\\', true},
      {"D:\\Velora\\Tools\\vlrhook.dll", '\\', true},
      {"D:\\Velora\\Tools\\VlrBldInx.exe", '\\', false},
      {"/opt/velora/libvlrhook.so", '/', true},
      {"/opt/velora/libvlrhook.so.1.2", '/', true},
      {"/opt/velora/libvlrhook.dylib", '/', true},
      {"/opt/velora/VlrBldInx", '/', false},
      {"/opt/lib.so.d/VlrBldInx", '/', false},  // ".so." in a folder name does not count
      {"D:\\Velora\\hook.dll.bak", '\\', false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsSharedLibraryPath(c.path, c.sep), c.expected) << c.path;
}

TEST(ModuleInfoTest, LogNameOfAnExecutable) {
  ModuleEnv env("D:\\Velora\\Tools\\VlrBldInx.exe", "D:\\Velora\\Tools\\VlrBldInx.exe", '\\');
  ModuleInfo module(env);
  EXPECT_FALSE(module.IsModuleDLL());
  EXPECT_EQ(module.GetModuleFilePath(), "D:\\Velora\\Tools\\VlrBldInx.exe");
  // The prefix and suffix are placed around the base name exactly as given, with no separator
  // added.
  EXPECT_EQ(module.MakeModuleLogName("", ""), "VlrBldInx");
  EXPECT_EQ(module.MakeModuleLogName("Pre_", "_Suf"), "Pre_VlrBldInx_Suf");
}

TEST(ModuleInfoTest, LogNameOfASharedLibraryNamesBothModules) {
  ModuleEnv windows("D:\\Velora\\Tools\\VlrHook.DLL", "D:\\Velora\\VeloraCRM.exe", '\\');
  ModuleInfo in_dll(windows);
  EXPECT_TRUE(in_dll.IsModuleDLL());
  // Inside a library the name is the library's base name + "_" + the executable's base name:
  // "VlrHook" + "_" + "VeloraCRM".
  EXPECT_EQ(in_dll.MakeModuleLogName("", ""), "VlrHook_VeloraCRM");

  ModuleEnv posix("/opt/velora/libvlrhook.so", "/opt/velora/VlrBldInx", '/');
  ModuleInfo in_so(posix);
  EXPECT_EQ(in_so.MakeModuleLogName("X", ".log"), "Xlibvlrhook_VlrBldInx.log");
}

TEST(ModuleInfoTest, TheModuleIsAskedForOnce) {
  ModuleEnv env("/opt/velora/VlrBldInx", "/opt/velora/VlrBldInx", '/');
  ModuleInfo module(env);
  EXPECT_FALSE(module.IsModuleDLL());
  // The module name was already taken during construction or the first call. Changing it
  // afterwards must neither be read nor alter the answer.
  env.module_ = "/opt/velora/libother.so";  // a later change is not seen
  EXPECT_FALSE(module.IsModuleDLL());
  EXPECT_EQ(module.GetModuleFilePath(), "/opt/velora/VlrBldInx");
  EXPECT_EQ(env.module_requests, 1);
}

}  // namespace
}  // namespace inxbld::install
