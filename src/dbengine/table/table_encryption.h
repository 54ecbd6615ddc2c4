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

namespace inxbld::dbengine {

struct Table::Encryption {
  std::unique_ptr<platform::File> raw_table;
  std::unique_ptr<platform::File> raw_index;  // null: no index file
  std::string clear_header;                   // the table header without records
  std::shared_ptr<const crypto::MasterKey> key;
  std::unique_ptr<crypto::EncryptingEnv> env;
};

}  // namespace inxbld::dbengine
