/*
 * Parses one NAME=value full-text option at a time into an Options struct, then checks the
 * finished combination. ApplyOption upper-cases the name, sends it to the length or noise branch
 * and writes to *options only on success. OptionsConsistent is meant to run once after every
 * option is applied, because the order of the two length bounds can only be judged then.
 */
#include "dbengine/fulltext/fulltext_options.h"

#include "dbengine/common/text_case.h"

#include <cctype>

namespace inxbld::dbengine::fulltext {
namespace {

// Accepts one to three ASCII digits only, so signs, spaces and values like 4000 fail before the
// sum could grow large; "007" reads as 7, while 0 and 61 fail the range check.
bool ParseLength(const std::string& value, uint32_t* out) {
  if (value.empty() || value.size() > 3) return false;
  uint32_t n = 0;
  for (char c : value) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    n = n * 10 + static_cast<uint32_t>(c - '0');
  }
  if (n < 1 || n > kLongestWord) return false;
  *out = n;
  return true;
}

}  // namespace

OptionResult ApplyOption(const std::string& name, const std::string& value, Options* options,
                         std::string* explanation) {
  const std::string key = UpperAscii(name);
  if (key == "MIN_WORD_LENGTH" || key == "MAX_WORD_LENGTH") {
    uint32_t n = 0;
    if (!ParseLength(value, &n)) {
      *explanation = "option " + name + " needs a whole number from 1 to " +
                     std::to_string(kLongestWord) + ", written as " + name + "=n";
      return OptionResult::kBadValue;
    }
    (key == "MIN_WORD_LENGTH" ? options->min_word_length : options->max_word_length) = n;
    return OptionResult::kOk;
  }
  if (key == "NOISE") {
    const std::string v = UpperAscii(value);
    if (v == "ADD") {
      options->noise = NoiseMode::kAdd;
    } else if (v == "REPLACE") {
      options->noise = NoiseMode::kReplace;
    } else {
      *explanation = "option NOISE takes ADD or REPLACE";
      return OptionResult::kBadValue;
    }
    return OptionResult::kOk;
  }
  *explanation = "unknown full-text option \"" + name +
                 "\" (known: MIN_WORD_LENGTH, MAX_WORD_LENGTH, NOISE)";
  return OptionResult::kUnknownName;
}

bool OptionsConsistent(const Options& options, std::string* explanation) {
  if (options.min_word_length > options.max_word_length) {
    *explanation = "MIN_WORD_LENGTH " + std::to_string(options.min_word_length) +
                   " is greater than MAX_WORD_LENGTH " + std::to_string(options.max_word_length);
    return false;
  }
  return true;
}

}  // namespace inxbld::dbengine::fulltext
