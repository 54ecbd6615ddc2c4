// The description of an installation that instgen lays out: tables with their fields, records,
// indexes and passwords, files of the DBSys folder, and whether the program folder and the
// server marker are wanted.
//
// Text form (one statement a line; "#" starts a comment line; blank lines are ignored):
//   table NAME FIELDS            a table file in the DB folder; FIELDS as IxCreateTable takes
//                                them (NAME:TYPE[:LENGTH],...)
//   row V1|V2|...                a record of the last table: cells in field order; an empty
//                                cell is null, "" is the empty text
//   rows COUNT V1|V2|...         COUNT records; "{n}" in a cell becomes the record's number
//                                (from 1), "{n%K}" its number modulo K
//   index NAME EXPRESSION [unique] [descending] [page-size N]
//                                an index of the last table (in its index file)
//   password TEXT                the last table is stored encrypted with TEXT
//   file RELATIVE-PATH           a text file of the installation (for example
//   ...lines...                  DBSys/VeloraInx.ini), its lines up to a line "end", written
//   end                          with CR LF line breaks
//   program                      the program folder gets the build's executables and engine
//                                client files
//   server-marker                DBSys holds VeloraServer.sr1
// DicTables.ADT is an ordinary table (fields Table_Name, Type, RECID).
//
// Pure data and parsing; safe from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace inxbld::tools::instgen {

struct IndexDescription {
  std::string name, expression;
  bool unique = false, descending = false;
  uint32_t page_size = 0;
};

using Cells = std::vector<std::optional<std::string>>;

struct RowBlock {
  uint32_t count = 1;  // 1 for a single "row"
  Cells cells;         // may hold "{n}" / "{n%K}" patterns when count > 1
};

struct TableDescription {
  std::string file_name;
  std::string fields;
  std::vector<RowBlock> rows;
  std::vector<IndexDescription> indexes;
  std::string password;  // empty: not encrypted
};

struct FileDescription {
  std::string relative_path;  // "/" between parts
  std::string text;
};

struct InstallationDescription {
  std::vector<TableDescription> tables;
  std::vector<FileDescription> files;
  bool program = false;
  bool server_marker = false;
};

// Parses the text form. Throws std::invalid_argument naming the line on an error.
InstallationDescription ParseDescription(const std::string& text);

// The cells of record number n (from 1) of a block: "{n}" and "{n%K}" replaced.
Cells ExpandCells(const Cells& cells, uint64_t n);

}  // namespace inxbld::tools::instgen
