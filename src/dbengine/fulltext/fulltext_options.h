// The options of a full-text index, as written after CONTENT in its CREATE INDEX statement:
//
//   MIN_WORD_LENGTH=n   shorter words are not indexed (1..60, default 3)
//   MAX_WORD_LENGTH=n   longer words are not indexed (MIN_WORD_LENGTH..60, default 30)
//   NOISE=ADD           the statement's noise words are added to the built-in ones (default)
//   NOISE=REPLACE       the statement's noise words replace the built-in ones
//
// Names and the words ADD and REPLACE ignore letter case. Any other option name, a missing or
// malformed value, or a value out of range is refused. Pure functions; thread-safe.
#pragma once

#include <cstdint>
#include <string>

namespace inxbld::dbengine::fulltext {

enum class NoiseMode : uint8_t { kAdd = 0, kReplace = 1 };

struct Options {
  uint32_t min_word_length = 3;
  uint32_t max_word_length = 30;
  NoiseMode noise = NoiseMode::kAdd;
};

inline constexpr uint32_t kLongestWord = 60;

enum class OptionResult { kOk, kUnknownName, kBadValue };

// Applies one option to *options. On kUnknownName or kBadValue *explanation says why and
// *options is unchanged.
OptionResult ApplyOption(const std::string& name, const std::string& value, Options* options,
                         std::string* explanation);

// Checks the combination once all options are applied (MIN_WORD_LENGTH <= MAX_WORD_LENGTH).
bool OptionsConsistent(const Options& options, std::string* explanation);

}  // namespace inxbld::dbengine::fulltext
