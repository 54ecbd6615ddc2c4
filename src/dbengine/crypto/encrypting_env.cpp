/*
 * Opens files through the wrapped Env and lays an EncryptedFile over each. Depending on how the
 * file is opened, a new key header is written or the existing one is checked.
 */
#include "dbengine/crypto/encrypting_env.h"

namespace inxbld::dbengine::crypto {

platform::Status EncryptingEnv::OpenFile(const std::string& path, platform::AccessMode access,
                                         platform::ShareMode share,
                                         platform::Disposition disposition,
                                         std::unique_ptr<platform::File>* out) {
  std::unique_ptr<platform::File> inner;
  platform::Status s = target()->OpenFile(path, access, share, disposition, &inner);
  if (!s.ok()) return s;
  uint64_t stored = 0;
  s = inner->Size(&stored);
  if (!s.ok()) return s;
  // An existing empty file counts as new. Opened read-only, it goes to Open instead, which fails
  // because no header can be read.
  const bool fresh = disposition == platform::Disposition::kCreateNew ||
                     disposition == platform::Disposition::kCreateAlways || stored == 0;
  std::unique_ptr<EncryptedFile> file;
  if (fresh && access == platform::AccessMode::kReadWrite)
    s = EncryptedFile::Create(std::move(inner), key_, std::string(), &file);
  else
    s = EncryptedFile::Open(std::move(inner), key_, &file);
  if (!s.ok()) return s;
  *out = std::move(file);
  return platform::Status::Ok();
}

}  // namespace inxbld::dbengine::crypto
