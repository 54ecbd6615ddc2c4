// An Env whose files are encrypted under one master key: every file it opens or creates is
// an EncryptedFile over the file the wrapped Env opens. Code that is handed this Env (the
// index file for its sort runs and its journal) writes nothing plain without knowing it.
//
// Promises:
//  * A file created (kCreateNew, kCreateAlways, or an existing empty file opened for writing)
//    gets a fresh key header under the key, with a new file id.
//  * An existing file must carry a key header of this key (kErrorInvalidPassword otherwise,
//    or kErrorInvalidData when it is not an encrypted file at all).
//  * Every other call (delete, move, find, attributes, ...) goes to the wrapped Env unchanged;
//    attributes report the stored size, not the logical one.
//
// Thread safety: as the wrapped Env; the key is immutable.
#pragma once

#include <memory>

#include "dbengine/crypto/encrypted_file.h"
#include "dbengine/crypto/key_header.h"
#include "platform/env_wrapper.h"

namespace inxbld::dbengine::crypto {

class EncryptingEnv : public platform::EnvWrapper {
 public:
  EncryptingEnv(platform::Env* target, std::shared_ptr<const MasterKey> key)
      : EnvWrapper(target), key_(std::move(key)) {}

  platform::Status OpenFile(const std::string& path, platform::AccessMode access,
                            platform::ShareMode share, platform::Disposition disposition,
                            std::unique_ptr<platform::File>* out) override;

  const std::shared_ptr<const MasterKey>& key() const { return key_; }

 private:
  std::shared_ptr<const MasterKey> key_;
};

}  // namespace inxbld::dbengine::crypto
