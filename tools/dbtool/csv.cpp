/*
 * Reads and writes the CSV form described in csv.h. ParseCsv walks the text once with a single
 * cursor, building each row cell by cell and counting line breaks, including those inside quoted
 * cells, so every row records the line it starts on. FormatCsvRow writes the reverse: a null cell
 * writes nothing and an empty text writes "", so the two read back differently.
 */
#include "csv.h"

namespace inxbld::tools {

bool ParseCsv(const std::string& text, std::vector<CsvRow>* rows, std::vector<size_t>* lines,
              std::string* error) {
  // Both outputs are cleared first; when false is returned they hold the rows read before the
  // error.
  rows->clear();
  lines->clear();
  size_t i = 0, line = 1;
  while (i < text.size()) {
    CsvRow row;
    const size_t row_line = line;
    for (;;) {
      CsvCell cell;
      // A cell is quoted only when the quote is its first character; a quote later in an unquoted
      // cell stays as text.
      if (i < text.size() && text[i] == '"') {
        std::string value;
        ++i;
        for (;;) {
          if (i >= text.size()) {
            *error = "line " + std::to_string(row_line) + ": unterminated quoted cell";
            return false;
          }
          if (text[i] == '"') {
            if (i + 1 < text.size() && text[i + 1] == '"') {
              value += '"';
              i += 2;
              continue;
            }
            ++i;
            break;
          }
          // Line breaks inside a quoted cell still advance line, so later rows keep true line
          // numbers, while row_line stays where the row began.
          if (text[i] == '\n') ++line;
          value += text[i++];
        }
        cell = value;
        // A CR right after the closing quote is skipped so CR LF files parse: "a"\r\n ends the
        // cell cleanly.
        if (i < text.size() && text[i] == '\r') ++i;
        if (i < text.size() && text[i] != ',' && text[i] != '\n') {
          *error = "line " + std::to_string(line) + ": text after a closing quote";
          return false;
        }
      } else {
        std::string value;
        while (i < text.size() && text[i] != ',' && text[i] != '\n') value += text[i++];
        // Only a trailing CR is dropped, which handles CR LF endings; a CR elsewhere in the cell
        // is kept.
        if (!value.empty() && value.back() == '\r') value.pop_back();
        if (!value.empty()) cell = value;
      }
      row.push_back(cell);
      if (i < text.size() && text[i] == ',') {
        ++i;
        continue;
      }
      if (i < text.size() && text[i] == '\n') {
        ++i;
        ++line;
      }
      break;
    }
    // A blank line (one null cell) is no row.
    if (!(row.size() == 1 && !row[0].has_value())) {
      // In a one-column file, a row whose only cell is null looks the same as a blank line and is
      // skipped as well.
      rows->push_back(std::move(row));
      lines->push_back(row_line);
    }
  }
  return true;
}

std::string FormatCsvRow(const CsvRow& row) {
  std::string out;
  for (size_t i = 0; i < row.size(); ++i) {
    if (i) out += ',';
    if (!row[i]) continue;
    const std::string& v = *row[i];
    // An empty text must be quoted, or it would read back as null; a blank at either end is quoted
    // as well.
    const bool quote = v.empty() || v.find_first_of(",\"\r\n") != std::string::npos ||
                       v.front() == ' ' || v.back() == ' ';
    if (!quote) {
      out += v;
      continue;
    }
    out += '"';
    for (char c : v) {
      if (c == '"') out += '"';
      out += c;
    }
    out += '"';
  }
  return out + "\n";
}

}  // namespace inxbld::tools
