/*
 * Keeps memory files as shared byte strings in a map keyed by path, and sends every path outside
 * "/mem/" to the wrapped Env. Each OpenFile hands out a new MemFile over the same shared string,
 * so writes through one handle are seen by every other handle and by later opens. Deleting erases
 * only the map entry; handles that are already open keep the bytes alive through the shared
 * pointer.
 */
#include "mem_env.h"

#include <algorithm>
#include <cstring>

namespace inxbld::fuzz {
namespace {

class MemFile : public platform::File {
 public:
  MemFile(std::string path, std::shared_ptr<std::string> bytes)
      : path_(std::move(path)), bytes_(std::move(bytes)) {}

  // Reading at or past the end succeeds with *read set to 0. Short reads are clamped: with a size
  // of 100, offset 90 and n 20, ten bytes are read.
  platform::Status Read(uint64_t offset, size_t n, char* buf, size_t* read) override {
    *read = 0;
    if (offset >= bytes_->size()) return platform::Status::Ok();
    *read = std::min<uint64_t>(n, bytes_->size() - offset);
    std::memcpy(buf, bytes_->data() + offset, *read);
    return platform::Status::Ok();
  }
  platform::Status Write(uint64_t offset, const char* data, size_t n) override {
    // Fuzzed headers may point writes far away; refuse what a small test file cannot hold.
    if (offset + n > (64u << 20)) return platform::Status::Error(112, "memory file too large");
    // A write past the end zero-fills the gap; with a size of 10, four bytes written at offset 20
    // grow the file to 24, with bytes 10..19 set to zero.
    if (bytes_->size() < offset + n) bytes_->resize(offset + n, '\0');
    std::memcpy(bytes_->data() + offset, data, n);
    return platform::Status::Ok();
  }
  platform::Status Append(const char* data, size_t n) override {
    // Writes at the current end, so the 64 MiB limit applies here too.
    return Write(bytes_->size(), data, n);
  }
  platform::Status Sync() override { return platform::Status::Ok(); }
  platform::Status Size(uint64_t* size) override {
    *size = bytes_->size();
    return platform::Status::Ok();
  }
  platform::Status Truncate(uint64_t size) override {
    // The same 64 MiB limit as Write, and growing zero-fills the new bytes.
    if (size > (64u << 20)) return platform::Status::Error(112, "memory file too large");
    bytes_->resize(size, '\0');
    return platform::Status::Ok();
  }
  const std::string& Path() const override { return path_; }

 private:
  std::string path_;
  std::shared_ptr<std::string> bytes_;
};

}  // namespace

std::unique_ptr<platform::File> NewMemFile(const std::string& path,
                                           std::shared_ptr<std::string> bytes) {
  return std::make_unique<MemFile>(path, std::move(bytes));
}

void MemEnv::Put(const std::string& path, std::string bytes) {
  files_[path] = std::make_shared<std::string>(std::move(bytes));
}

platform::Status MemEnv::OpenFile(const std::string& path, platform::AccessMode access,
                                  platform::ShareMode share, platform::Disposition disposition,
                                  std::unique_ptr<platform::File>* out) {
  if (!IsMem(path)) return EnvWrapper::OpenFile(path, access, share, disposition, out);
  auto it = files_.find(path);
  const bool exists = it != files_.end();
  switch (disposition) {
    case platform::Disposition::kOpenExisting:
      if (!exists) return platform::Status::Error(platform::kErrorFileNotFound, path);
      break;
    case platform::Disposition::kCreateNew:
      if (exists) return platform::Status::Error(platform::kErrorFileExists, path);
      // Fails if the file exists, and otherwise starts it empty.
      it = files_.emplace(path, std::make_shared<std::string>()).first;
      break;
    case platform::Disposition::kCreateAlways:
      if (!exists) it = files_.emplace(path, std::make_shared<std::string>()).first;
      // Empties an existing file in place, so handles that are already open see it truncated as
      // well.
      it->second->clear();
      break;
    default:  // open, or create when missing
      if (!exists) it = files_.emplace(path, std::make_shared<std::string>()).first;
      break;
  }
  *out = NewMemFile(path, it->second);
  return platform::Status::Ok();
}

platform::Status MemEnv::DeleteFile(const std::string& path) {
  if (!IsMem(path)) return EnvWrapper::DeleteFile(path);
  // erase returns 0 when no such path exists, and that is reported as not found.
  if (files_.erase(path) == 0) return platform::Status::Error(platform::kErrorFileNotFound, path);
  return platform::Status::Ok();
}

bool MemEnv::FileExists(const std::string& path) {
  if (!IsMem(path)) return EnvWrapper::FileExists(path);
  return files_.count(path) != 0;
}

}  // namespace inxbld::fuzz
