/*
 * Turns the text form into an InstallationDescription one line at a time, and expands the
 * record-number patterns of a row block's cells. Statements are recognised by their first
 * whitespace-separated word, while the cells of row and rows are cut from the raw rest of the
 * line, so a cell keeps its inner spaces. Statements after table attach to the most recent table,
 * and file reads the following lines itself up to its end line. ExpandCells is applied later, once
 * for each record of a block.
 */
#include "installation_description.h"

#include <sstream>
#include <stdexcept>

namespace inxbld::tools::instgen {

namespace {

// Splits on any whitespace, so a line of only blanks gives no words and the parser skips it.
std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// Every bar starts a new cell, so "a||b" gives a, null, b, and an empty text gives one null cell;
// two quote characters are the only way to write the empty string.
Cells SplitCells(const std::string& text) {
  Cells cells;
  size_t start = 0;
  for (;;) {
    const size_t bar = text.find('|', start);
    // For the last cell bar is npos, and substr takes everything up to the end.
    const std::string cell = text.substr(start, bar == std::string::npos ? bar : bar - start);
    if (cell.empty()) {
      cells.push_back(std::nullopt);
    } else if (cell == "\"\"") {
      cells.push_back(std::string());
    } else {
      cells.push_back(cell);
    }
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  return cells;
}

// The text after the first n words of line.
std::string Rest(const std::string& line, int n) {
  // Each round skips blanks and then one word; for "rows 5 a b|c" with n = 2 the result is "a
  // b|c".
  size_t at = 0;
  for (int i = 0; i < n; ++i) {
    at = line.find_first_not_of(" \t", at);
    at = line.find_first_of(" \t", at);
    // When the line has fewer than n words, nothing remains.
    if (at == std::string::npos) return {};
  }
  at = line.find_first_not_of(" \t", at);
  return at == std::string::npos ? std::string() : line.substr(at);
}

}  // namespace

Cells ExpandCells(const Cells& cells, uint64_t n) {
  Cells out;
  out.reserve(cells.size());
  for (const auto& cell : cells) {
    // Null cells and cells without a brace are copied unchanged.
    if (!cell || cell->find('{') == std::string::npos) {
      out.push_back(cell);
      continue;
    }
    std::string text;
    for (size_t i = 0; i < cell->size(); ++i) {
      // A brace counts as a pattern only when a closing brace follows somewhere and 'n' comes
      // right after it; with n = 23, "City{n%7}" gives inner "n%7", 23 % 7 = 2, so the cell
      // becomes "City2".
      const size_t close = (*cell)[i] == '{' ? cell->find('}', i) : std::string::npos;
      if (close == std::string::npos || (*cell)[i + 1] != 'n') {
        text += (*cell)[i];
        continue;
      }
      const std::string inner = cell->substr(i + 1, close - i - 1);
      uint64_t value = n;
      // Any other inner text, including "n" alone, gives the record number itself.
      if (inner.size() > 2 && inner[1] == '%') value = n % std::stoull(inner.substr(2));
      text += std::to_string(value);
      // Jumps to the closing brace; the loop's increment then moves past it.
      i = close;
    }
    out.push_back(text);
  }
  return out;
}

InstallationDescription ParseDescription(const std::string& text) {
  InstallationDescription d;
  std::istringstream in(text);
  std::string line;
  int number = 0;
  // Every error names the current line, counted from 1 and including blank, comment and file body
  // lines.
  auto fail = [&](const std::string& why) {
    throw std::invalid_argument("line " + std::to_string(number) + ": " + why);
  };
  auto last_table = [&]() -> TableDescription& {
    if (d.tables.empty()) fail("no table before this line");
    return d.tables.back();
  };
  while (std::getline(in, line)) {
    ++number;
    // Strips a trailing CR, so CR LF text parses the same as LF text.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::vector<std::string> w = Words(line);
    // A first word starting with # makes the line a comment, even when it is indented.
    if (w.empty() || w[0][0] == '#') continue;
    if (w[0] == "table") {
      if (w.size() != 3) fail("table NAME FIELDS");
      // Because the words are split on blanks, FIELDS must contain none.
      d.tables.push_back({w[1], w[2], {}, {}, ""});
    } else if (w[0] == "row") {
      last_table().rows.push_back({1, SplitCells(Rest(line, 1))});
    } else if (w[0] == "rows") {
      if (w.size() < 3) fail("rows COUNT CELLS");
      last_table().rows.push_back({uint32_t(std::stoul(w[1])), SplitCells(Rest(line, 2))});
    } else if (w[0] == "index") {
      if (w.size() < 3) fail("index NAME EXPRESSION [unique] [descending] [page-size N]");
      IndexDescription index{w[1], w[2]};
      for (size_t i = 3; i < w.size(); ++i) {
        if (w[i] == "unique") {
          index.unique = true;
        } else if (w[i] == "descending") {
          index.descending = true;
        } else if (w[i] == "page-size" && i + 1 < w.size()) {
          // page-size takes the next word as its value; as the last word it falls through to the
          // unknown-option error.
          index.page_size = uint32_t(std::stoul(w[++i]));
        } else {
          fail("unknown index option " + w[i]);
        }
      }
      last_table().indexes.push_back(index);
    } else if (w[0] == "password") {
      if (w.size() != 2) fail("password TEXT");
      last_table().password = w[1];
    } else if (w[0] == "file") {
      if (w.size() != 2) fail("file RELATIVE-PATH");
      FileDescription file{w[1], ""};
      bool ended = false;
      // The body is taken as written, blank and # lines included, and each line is stored with CR
      // LF.
      while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line == "end") {
          ended = true;
          break;
        }
        file.text += line + "\r\n";
      }
      // Running out of text before the end line is an error.
      if (!ended) fail("file without its end line");
      d.files.push_back(file);
    } else if (w[0] == "program") {
      d.program = true;
    } else if (w[0] == "server-marker") {
      d.server_marker = true;
    } else {
      fail("unknown statement " + w[0]);
    }
  }
  return d;
}

}  // namespace inxbld::tools::instgen
