// A shared library for the module tests: stamped with a version record by the build, it reports
// the module name the platform code sees from inside it.
#include <string>

#include "platform/env.h"

#ifdef _WIN32
#define PLATFORM_TEST_EXPORT __declspec(dllexport)
#else
#define PLATFORM_TEST_EXPORT __attribute__((visibility("default")))
#endif

extern "C" PLATFORM_TEST_EXPORT const char* platform_test_module_name() {
  static const std::string name = inxbld::platform::Env::Default()->ModuleFileName();
  return name.c_str();
}
