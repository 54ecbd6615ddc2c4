// Turning a plain table (with its index file, when there is one) into an encrypted one and
// back, in place and safely:
//  1. the table and its index file are opened exclusively (5035 when anyone has them open);
//  2. each is copied, encrypted or decrypted, into a new file beside it ("<name>.convert"),
//     which is synced;
//  3. only then each original is replaced: renamed to "<name>.replaced", the new file renamed
//     to the original name, the old copy deleted.
// Any failure up to step 3 (wrong password: 5211; a table already in the asked form, or one
// with an unfinished change in its rollback journal: 5059; a damaged file: 5050) deletes the new files and leaves the originals byte for byte as they
// were.
//
// Thread safety: pure functions over the Env.
#pragma once

#include <string>

#include "dbengine/common/engine_status.h"
#include "dbengine/crypto/primitives.h"
#include "platform/env.h"

namespace inxbld::dbengine {

// Encrypts the table at table_path under password, with a fresh salt and the given cost.
EngineStatus EncryptTable(platform::Env* env, const std::string& table_path,
                          const std::string& password, const crypto::KdfParams& kdf);

// Decrypts the encrypted table at table_path with password.
EngineStatus DecryptTable(platform::Env* env, const std::string& table_path,
                          const std::string& password);

}  // namespace inxbld::dbengine
