// A temporary folder for one test, made and removed through an Env (so the tests touch the disk
// only the way the product does). Paths use the Env's separator.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/env.h"

namespace inxbld::install::testing {

// One TempTree owns one root folder and deletes it, with everything inside it, in its destructor.
// That is why copying is deleted.
class TempTree {
 public:
  explicit TempTree(platform::Env& env) : env_(env), sep_(env.PathSeparator()) {
    std::string base = ::testing::TempDir();
    // A trailing separator on the temp dir is dropped so the join below does not double it.
    if (!base.empty() && base.back() == sep_) base.pop_back();
    // Random names that collide make CreateFolder fail, and the loop tries another name, up to 100
    // times. EXPECT is used because a constructor cannot stop the test, and the root stays empty
    // on failure.
    for (int attempt = 0; attempt < 100 && root_.empty(); ++attempt) {
      const std::string candidate =
          base + sep_ + "inxbld_install_" + std::to_string(env_.Random(1000000000u));
      if (env_.CreateFolder(candidate).ok()) root_ = candidate;
    }
    EXPECT_FALSE(root_.empty()) << "no temporary folder under " << base;
  }
  // RemoveAll returns at once for an empty root, so a failed constructor leaves nothing to remove.
  ~TempTree() { RemoveAll(root_); }
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  // The root folder, without a trailing separator.
  const std::string& Root() const { return root_; }
  // Root + sep + relative, where relative uses "/" between parts.
  std::string Path(const std::string& relative) const {
    std::string out = root_;
    // Path("") returns the root alone, with no trailing separator.
    if (!relative.empty()) out += sep_;
    for (char c : relative) out += c == '/' ? sep_ : c;
    return out;
  }
  void MakeFolder(const std::string& relative) {
    std::string path = root_;
    std::string part;
    // The loop runs to size() inclusive so the last part, which has no "/" after it, is also
    // created. Each level is made only if it is missing.
    for (size_t i = 0; i <= relative.size(); ++i) {
      if (i == relative.size() || relative[i] == '/') {
        path += sep_ + part;
        part.clear();
        if (!env_.FolderExists(path)) {
          ASSERT_TRUE(env_.CreateFolder(path).ok()) << path;
        }
      } else {
        part += relative[i];
      }
    }
  }
  void WriteFile(const std::string& relative, const std::string& content) {
    std::unique_ptr<platform::File> file;
    // kCreateAlways replaces any existing file, so calling WriteFile again on a path swaps its
    // whole content.
    ASSERT_TRUE(env_.OpenFile(Path(relative), platform::AccessMode::kReadWrite,
                              platform::ShareMode::kExclusive,
                              platform::Disposition::kCreateAlways, &file)
                    .ok())
        << relative;
    ASSERT_TRUE(file->Write(0, content.data(), content.size()).ok());
  }

 private:
  // Deletion goes depth-first. The read-only flag is cleared before each file is deleted, and the
  // emptied folder goes last.
  void RemoveAll(const std::string& folder) {
    if (folder.empty()) return;
    std::vector<platform::DirEntry> entries;
    env_.FindFiles(folder + sep_ + "*", &entries);
    for (const platform::DirEntry& e : entries) {
      const std::string path = folder + sep_ + e.name;
      if (e.attributes.is_directory) {
        RemoveAll(path);
      } else {
        env_.SetReadOnly(path, false);
        env_.DeleteFile(path);
      }
    }
    env_.DeleteFolder(folder);
  }

  platform::Env& env_;
  char sep_;
  std::string root_;
};

}  // namespace inxbld::install::testing
