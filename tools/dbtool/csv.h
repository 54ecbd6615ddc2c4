// The CSV form of dbtool's import and rows: a header row of field names, then one row per
// record; cells separated by ",", rows by LF or CR LF. A quoted cell may hold commas, line
// breaks and doubled quotes (""). An unquoted empty cell is null; a quoted empty cell ("") is
// the empty text. Pure functions; thread-safe.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace inxbld::tools {

using CsvCell = std::optional<std::string>;  // nullopt: null
using CsvRow = std::vector<CsvCell>;

// Parses text into rows; each row keeps the line number it starts on. false and *error (with
// the line) on an unterminated quote or text after a closing quote.
bool ParseCsv(const std::string& text, std::vector<CsvRow>* rows, std::vector<size_t>* lines,
              std::string* error);

// One row as text, ending with "\n". Null cells stay empty; texts that are empty or hold a
// comma, quote, line break or blank at either end are quoted.
std::string FormatCsvRow(const CsvRow& row);

}  // namespace inxbld::tools
