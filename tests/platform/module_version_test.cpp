// Module and executable names, version records read from files, shared libraries.
#include <gtest/gtest.h>

#include <random>
#include <string>

#ifndef _WIN32
#include "platform/elf_version.h"
#endif
#include "platform/env.h"
#include "support/temp_dir.h"

namespace inxbld::platform {
namespace {

using testing::ReadWholeFile;
using testing::TempDir;

bool SameNumbers(const VersionNumbers& v, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  return v.major == a && v.minor == b && v.release == c && v.build == d;
}

TEST(ModuleNames, ExecutableAndModuleOfTheRunningTest) {
  Env* env = Env::Default();
  const std::string exe = env->ExecutableFileName();
  ASSERT_FALSE(exe.empty());
#ifdef _WIN32
  EXPECT_EQ(exe.substr(1, 2), ":\\") << exe;  // a full path with its drive
#else
  EXPECT_EQ(exe.front(), '/');
#endif
  EXPECT_NE(exe.find("platform_tests"), std::string::npos) << exe;
  // The platform code is linked into this executable, so the module is the executable.
  EXPECT_EQ(env->ModuleFileName(), exe);
}

TEST(ModuleNames, CodeInASharedLibrarySeesTheLibrary) {
  Env* env = Env::Default();
  std::unique_ptr<SharedLibrary> lib;
  ASSERT_TRUE(env->LoadLibrary(PLATFORM_STAMPED_LIBRARY, &lib).ok());
  auto module_name = reinterpret_cast<const char* (*)()>(lib->Symbol("platform_test_module_name"));
  ASSERT_NE(module_name, nullptr);
  const std::string name = module_name();
  EXPECT_NE(name, env->ExecutableFileName());
  EXPECT_NE(name.find("platform_stamped_library"), std::string::npos) << name;
}

TEST(SharedLibraries, MissingLibraryOrSymbolSetsTheLastError) {
  Env* env = Env::Default();
  TempDir dir;
  std::unique_ptr<SharedLibrary> lib;
  const std::string missing = dir.Path("ace.so");
  Status s = env->LoadLibrary(missing, &lib);
  EXPECT_EQ(s.code(), kErrorModNotFound);
  EXPECT_NE(s.message().find(missing), std::string::npos);
  EXPECT_EQ(env->LastError(), kErrorModNotFound);
#ifdef _WIN32
  constexpr uint32_t kNotALibrary = 193;  // the system's "not a valid Win32 application"
#else
  constexpr uint32_t kNotALibrary = kErrorModNotFound;
#endif
  EXPECT_EQ(env->LoadLibrary(dir.WriteFile("text.so", "not a library"), &lib).code(),
            kNotALibrary);

  ASSERT_TRUE(env->LoadLibrary(PLATFORM_STAMPED_LIBRARY, &lib).ok());
  env->SetLastError(0);
  EXPECT_EQ(lib->Symbol("NoSuchEntryPoint"), nullptr);
  EXPECT_EQ(env->LastError(), kErrorProcNotFound);
}

TEST(FileVersion, StampedFilesGiveTheirNumbers) {
  Env* env = Env::Default();
  EXPECT_TRUE(SameNumbers(env->GetFileVersion(PLATFORM_HOLDER), 1, 2, 3, 4));
  EXPECT_TRUE(SameNumbers(env->GetFileVersion(PLATFORM_STAMPED_LIBRARY), 5, 6, 7, 8));
}

// The stamped holder with its record renamed away or its magic spoilt. On Windows both spoil
// the signature of the resource's fixed part, without which the numbers mean nothing.
std::string Unstamped(std::string image, bool spoil_magic) {
#ifdef _WIN32
  (void)spoil_magic;
  const std::string signature("\xBD\x04\xEF\xFE", 4);
  for (size_t at = image.find(signature); at != std::string::npos;
       at = image.find(signature, at + 1)) {
    image[at] = 'X';
  }
  return image;
#endif
  const std::string name(".fileversion\0", 13), magic = "FILEVER1";
  const std::string& find = spoil_magic ? magic : name;
  for (size_t at = image.find(find); at != std::string::npos; at = image.find(find, at + 1)) {
    image[at + (spoil_magic ? 0 : 11)] = 'X';
  }
  return image;
}

TEST(FileVersion, FilesWithoutARecordGiveEmptyNumbers) {
  Env* env = Env::Default();
  TempDir dir;
  const std::string image = ReadWholeFile(PLATFORM_HOLDER);
  ASSERT_FALSE(image.empty());
  EXPECT_TRUE(env->GetFileVersion(dir.WriteFile("renamed", Unstamped(image, false))).IsEmpty());
  EXPECT_TRUE(env->GetFileVersion(dir.WriteFile("bad_magic", Unstamped(image, true))).IsEmpty());
  EXPECT_TRUE(env->GetFileVersion(dir.WriteFile("readme.txt", "FILEVER1 1.2.3.4")).IsEmpty());
  EXPECT_TRUE(env->GetFileVersion(dir.WriteFile("empty", "")).IsEmpty());
  EXPECT_TRUE(env->GetFileVersion(dir.Path("missing")).IsEmpty());
  EXPECT_TRUE(env->GetFileVersion(dir.path()).IsEmpty());
}

// Every prefix of a stamped file and random damage to its headers must give either the
// right numbers or empty ones, never a crash (the sanitizer build checks the reads).
#ifndef _WIN32
// POSIX only: the ELF version record; Windows reads VERSIONINFO resources through the system.
TEST(FileVersion, TruncatedOrDamagedImagesAreHandled) {
  const std::string image = ReadWholeFile(PLATFORM_HOLDER);
  ASSERT_GT(image.size(), 1000u);
  ASSERT_TRUE(SameNumbers(ParseElfVersionRecord(image), 1, 2, 3, 4));

  const size_t step = image.size() / 997 + 1;
  for (size_t n = 0; n < image.size(); n += (n < 256 ? 1 : step)) {
    const VersionNumbers v = ParseElfVersionRecord(std::string_view(image).substr(0, n));
    EXPECT_TRUE(v.IsEmpty() || SameNumbers(v, 1, 2, 3, 4)) << "prefix " << n;
  }

  std::mt19937 random(12345);
  std::string damaged = image;
  for (int round = 0; round < 2000; ++round) {
    size_t spots[4];
    for (int k = 0; k < 4; ++k) {
      // The ELF header and the section header table, which lies at the end of the file.
      spots[k] = (k % 2 == 0) ? random() % 64 : damaged.size() - 1 - random() % 4096;
      damaged[spots[k]] = static_cast<char>(random());
    }
    ParseElfVersionRecord(damaged);
    for (size_t at : spots) damaged[at] = image[at];
  }
}
#endif

}  // namespace
}  // namespace inxbld::platform
