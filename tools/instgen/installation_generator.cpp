/*
 * Builds an installation on disk from a parsed description. It creates the three folders, writes
 * the program settings file, optionally copies the build's files, then creates every table under
 * one local engine connection, and last writes the described text files and the marker. Each table
 * is created, indexed, filled and closed before the next one; encryption runs afterwards on the
 * closed file. Engine failures become std::runtime_error carrying the engine's last error text,
 * and the open table or connection is closed before the error passes on.
 */
#include "installation_generator.h"

#include <memory>
#include <stdexcept>

#include "dbengine/client/engine_api.h"
#include "dbengine/client_file_names.h"
#include "dbengine/table/table_conversion.h"
#include "install/file_helpers.h"
#include "install/path_text.h"

namespace inxbld::tools::instgen {

namespace {

std::string EngineErrorText(IxResult result) {
  char text[600] = {};
  uint16_t length = sizeof(text);
  uint32_t code = 0;
  AdsGetLastError(&code, text, &length);
  // The engine's own code is preferred; the call's result is used when the engine reports 0.
  return "error " + std::to_string(code ? code : result) + ": " + text;
}

void Check(IxResult result, const std::string& what) {
  if (result != 0) throw std::runtime_error(what + ": " + EngineErrorText(result));
}

// Creates or truncates the file, opened exclusively for read-write, and writes text at offset 0.
void WriteWholeFile(platform::Env& env, const std::string& path, const std::string& text) {
  std::unique_ptr<platform::File> file;
  platform::Status s = env.OpenFile(path, platform::AccessMode::kReadWrite,
                                    platform::ShareMode::kExclusive,
                                    platform::Disposition::kCreateAlways, &file);
  // A failed open skips the write; either failure is reported together with the path.
  if (s.ok()) s = file->Write(0, text.data(), text.size());
  if (!s.ok()) throw std::runtime_error(path + ": " + s.ToString());
}

// Reads the whole source in one call sized from its length, then writes it through WriteWholeFile.
void CopyFile(platform::Env& env, const std::string& from, const std::string& to) {
  std::unique_ptr<platform::File> in;
  platform::Status s = env.OpenFile(from, platform::AccessMode::kRead, platform::ShareMode::kShared,
                                    platform::Disposition::kOpenExisting, &in);
  std::string data;
  if (s.ok()) {
    uint64_t size = 0;
    s = in->Size(&size);
    data.resize(size);
    size_t read = 0;
    if (s.ok()) s = in->Read(0, size, data.data(), &read);
  }
  if (!s.ok()) throw std::runtime_error(from + ": " + s.ToString());
  WriteWholeFile(env, to, data);
}

void AppendRecords(IxHandle table, const TableDescription& t) {
  uint16_t field_count = 0;
  Check(AdsGetNumFields(table, &field_count), t.file_name);
  // Batches hold at most about 60000 cells, which keeps the 16-bit cell count below its limit: 4
  // fields give 15000 records per call, and 0 fields still give at least one.
  const uint32_t per_call = std::max<uint32_t>(1, 60000 / std::max<uint16_t>(field_count, 1));
  std::vector<std::string> texts;
  std::vector<uint8_t> nulls;
  uint32_t pending = 0;
  // texts and nulls hold field_count entries per pending record, in field order, and are sent as
  // one append.
  auto flush = [&] {
    if (pending == 0) return;
    std::vector<const char*> values;
    for (const auto& text : texts) values.push_back(text.c_str());
    uint32_t appended = 0;
    Check(IxAppendRecords(table, field_count, uint16_t(values.size()), values.data(), nulls.data(),
                          &appended),
          t.file_name + " records");
    texts.clear();
    nulls.clear();
    pending = 0;
  };
  for (const RowBlock& block : t.rows) {
    // Each block must have exactly one cell per field, checked before any of its records are
    // buffered.
    if (block.cells.size() != field_count) {
      throw std::runtime_error(t.file_name + ": a row has " + std::to_string(block.cells.size()) +
                               " cells for " + std::to_string(field_count) + " fields");
    }
    for (uint64_t n = 1; n <= block.count; ++n) {
      // A single record is taken as written, so braces in a row stay literal; ExpandCells runs
      // only for blocks of more than one record.
      const Cells cells = block.count == 1 ? block.cells : ExpandCells(block.cells, n);
      for (const auto& cell : cells) {
        texts.push_back(cell.value_or(""));
        // A null cell is sent as empty text with flag 1.
        nulls.push_back(cell ? 0 : 1);
      }
      if (++pending == per_call) flush();
    }
  }
  // Sends the remainder that did not fill a batch.
  flush();
}

void CreateTable(platform::Env& env, IxHandle connection, const std::string& db_folder,
                 const TableDescription& t, const GeneratorOptions& options) {
  IxHandle table = 0;
  Check(IxCreateTable(connection, t.file_name.c_str(), t.fields.c_str(), &table),
        t.file_name + " creation");
  try {
    for (const IndexDescription& index : t.indexes) {
      // Every index is created as compound, with unique and descending added from its options; a
      // page size of 0 is passed on as given.
      uint32_t engine_options = IX_INDEX_COMPOUND;
      if (index.unique) engine_options |= IX_INDEX_UNIQUE;
      if (index.descending) engine_options |= IX_INDEX_DESCENDING;
      IxHandle order = 0;
      Check(AdsCreateIndex90(table, nullptr, index.name.c_str(), index.expression.c_str(),
                             nullptr, nullptr, engine_options, index.page_size, nullptr, &order),
            t.file_name + " index " + index.name);
    }
    AppendRecords(table, t);
  } catch (...) {
    AdsCloseTable(table);
    throw;
  }
  Check(AdsCloseTable(table), t.file_name);
  if (!t.password.empty()) {
    dbengine::crypto::KdfParams kdf;
    kdf.log2_n = options.kdf_log2_n;
    // Encryption works on the file after the table is closed, and the path is looked up without
    // regard to case.
    const std::string path = env.FindCaseInsensitive(db_folder + t.file_name);
    const dbengine::EngineStatus s = dbengine::EncryptTable(&env, path, t.password, kdf);
    if (!s.ok()) throw std::runtime_error(t.file_name + " encryption: " + s.text());
  }
}

}  // namespace

void GenerateInstallation(platform::Env& env, const InstallationDescription& description,
                          const std::string& root, const GeneratorOptions& options) {
  const char sep = env.PathSeparator();
  // base ends with the separator, so folder names can be appended directly.
  const std::string base = install::AddTrailingBackslash(root, sep);
  const std::string program = base + "Program" + sep;
  const std::string db = base + "DB" + sep;
  const std::string dbsys = base + "DBSys" + sep;
  for (const std::string& folder : {program, db, dbsys}) {
    if (!install::CreateFolderPath(env, folder)) throw std::runtime_error(folder + ": not created");
  }
  // The settings file points at ROOT/DB with no trailing separator.
  WriteWholeFile(env, program + "VeloraCRM.ini", "[DATABASE]\r\nPath=" + base + "DB\r\n");

  if (description.program) {
    const std::string bin = install::AddTrailingBackslash(options.build_bin_folder, sep);
    std::vector<platform::DirEntry> entries;
    env.FindFiles(bin + "*", &entries);
    for (const auto& entry : entries) {
      // Only plain files at the top of the bin folder are copied; subfolders are skipped.
      if (!entry.attributes.is_directory) CopyFile(env, bin + entry.name, program + entry.name);
    }
  }

  if (!description.tables.empty()) {
    IxHandle connection = 0;
    // A single local connection to the DB folder serves every table; it is opened only when there
    // are tables.
    const std::string connect = "Data Source=" + db + ";FIPS=False;ServerType=LOCAL;";
    Check(AdsConnect101(connect.c_str(), nullptr, &connection), db);
    try {
      for (const TableDescription& t : description.tables) {
        CreateTable(env, connection, db, t, options);
      }
    } catch (...) {
      AdsDisconnect(connection);
      throw;
    }
    Check(AdsDisconnect(connection), db);
  }

  for (const FileDescription& file : description.files) {
    std::string path = base;
    // The description's "/" separators become the platform's separator.
    for (char c : file.relative_path) path += c == '/' ? sep : c;
    // The parent folders are created first; this result is not checked, so a failure shows up at
    // the write.
    install::CreateFolderPath(env, install::ExtractFilePath(path, sep));
    WriteWholeFile(env, path, file.text);
  }
  if (description.server_marker) WriteWholeFile(env, dbsys + "VeloraServer.sr1", "");
}

}  // namespace inxbld::tools::instgen
