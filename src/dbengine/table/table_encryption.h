// What a Table holds for an encrypted table (private to table.cpp and table_encryption.cpp).
//
// Invariants: raw_table is open for the table's whole life with its share mode; raw_index
// likewise once an index file exists. key and env are set exactly while encryption is
// enabled; the TableFile and IndexFile of the table then reach the disk only through
// EncryptedFiles over these handles and through env.
#pragma once

#include <memory>
#include <string>

#include "dbengine/crypto/encrypting_env.h"
#include "dbengine/table/table.h"
#include "platform/env_wrapper.h"

namespace inxbld::dbengine {

// Hands one offered File to the next OpenFile of its path, so that TableFile::Open works over
// a handle the table already holds. Everything else goes to the wrapped Env. It lives as long
// as the table, so that nothing opened through it can outlive it.
class HandOverEnv : public platform::EnvWrapper {
 public:
  explicit HandOverEnv(platform::Env* target) : EnvWrapper(target) {}
  void Offer(std::string path, std::unique_ptr<platform::File> file) {
    path_ = std::move(path);
    file_ = std::move(file);
  }
  platform::Status OpenFile(const std::string& path, platform::AccessMode access,
                            platform::ShareMode share, platform::Disposition disposition,
                            std::unique_ptr<platform::File>* out) override {
    if (file_ && path == path_) {
      *out = std::move(file_);
      return platform::Status::Ok();
    }
    return EnvWrapper::OpenFile(path, access, share, disposition, out);
  }

 private:
  std::string path_;
  std::unique_ptr<platform::File> file_;
};

struct Table::Encryption {
  std::unique_ptr<platform::File> raw_table;
  std::unique_ptr<platform::File> raw_index;  // null: no index file
  std::string clear_header;                   // the table header without records
  std::shared_ptr<const crypto::MasterKey> key;
  std::unique_ptr<crypto::EncryptingEnv> env;
  std::unique_ptr<HandOverEnv> views;  // what TableFile::Open of the table's views goes through
};

}  // namespace inxbld::dbengine
