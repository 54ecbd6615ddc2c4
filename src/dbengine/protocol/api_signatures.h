// What travels for each engine function between the communication module and the server,
// worked out at compile time from the one function list (engine_api_list.h): every function
// is an operation numbered by its place in the list, and every parameter gets a kind from its
// declared type:
//
//   IxHandle x              kHandle         the handle the call is about (routes the call)
//   uint16_t / uint32_t x   kU16 / kU32     a number in
//   int32_t x               kI32
//   const char* x           kText           a text in, or NULL
//   const void* x           kOptions        only whether it is NULL
//   IxHandle* x             kHandleOut      a handle out
//   IxHandle* x, uint16_t* n kHandleArrayOut an array of handles; n holds its capacity
//   uint16_t* / uint32_t* x kU16InOut / kU32InOut   a number in and out (lengths, counts)
//   char* x                 kTextOut        a text buffer; the next parameter holds its size
//   uint8_t* x              kBytesOut       a byte buffer; the next parameter holds its size
//   const char* const* x    kTextArray      texts; the last kU16 before it holds the count
//   const uint8_t* x        kFlagArray      bytes; the same count
//
// A function whose list entry uses any other type does not compile (static_assert below).
// The fingerprint changes with any change of the list, so client and server refuse each
// other unless built from the same list.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace inxbld::dbengine::remote {

enum class ParamKind : uint8_t {
  kInvalid,
  kHandle,
  kU16,
  kU32,
  kI32,
  kText,
  kOptions,
  kHandleOut,
  kHandleArrayOut,
  kU16InOut,
  kU32InOut,
  kTextOut,
  kBytesOut,
  kTextArray,
  kFlagArray,
};

inline constexpr size_t kMaxParams = 12;

struct Signature {
  std::string_view name;
  uint8_t count = 0;
  std::array<ParamKind, kMaxParams> kinds{};
  bool valid = true;
};

namespace detail {

constexpr bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n'; }
constexpr bool IsIdent(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// One parameter declaration without its name, spaces removed: "constchar*", "IxHandle*".
struct TypeText {
  std::array<char, 48> chars{};
  size_t size = 0;
  constexpr bool Is(std::string_view t) const {
    if (t.size() != size) return false;
    for (size_t i = 0; i < size; ++i)
      if (chars[i] != t[i]) return false;
    return true;
  }
};

constexpr TypeText TypeOf(std::string_view decl) {
  size_t end = decl.size();
  while (end > 0 && IsSpace(decl[end - 1])) --end;
  while (end > 0 && IsIdent(decl[end - 1])) --end;  // the parameter's name
  TypeText t;
  for (size_t i = 0; i < end; ++i)
    if (!IsSpace(decl[i]) && t.size < t.chars.size()) t.chars[t.size++] = decl[i];
  return t;
}

constexpr ParamKind KindOf(const TypeText& t) {
  if (t.Is("IxHandle")) return ParamKind::kHandle;
  if (t.Is("uint16_t")) return ParamKind::kU16;
  if (t.Is("uint32_t")) return ParamKind::kU32;
  if (t.Is("int32_t")) return ParamKind::kI32;
  if (t.Is("constchar*")) return ParamKind::kText;
  if (t.Is("constvoid*")) return ParamKind::kOptions;
  if (t.Is("IxHandle*")) return ParamKind::kHandleOut;
  if (t.Is("uint16_t*")) return ParamKind::kU16InOut;
  if (t.Is("uint32_t*")) return ParamKind::kU32InOut;
  if (t.Is("char*")) return ParamKind::kTextOut;
  if (t.Is("uint8_t*")) return ParamKind::kBytesOut;
  if (t.Is("constchar*const*")) return ParamKind::kTextArray;
  if (t.Is("constuint8_t*")) return ParamKind::kFlagArray;
  return ParamKind::kInvalid;
}

}  // namespace detail

// params: the parenthesised parameter list as the list writes it.
constexpr Signature ParseSignature(std::string_view name, std::string_view params) {
  Signature s;
  s.name = name;
  if (params.size() < 2 || params.front() != '(' || params.back() != ')') {
    s.valid = false;
    return s;
  }
  params = params.substr(1, params.size() - 2);
  size_t start = 0;
  while (start <= params.size()) {
    size_t comma = params.find(',', start);
    if (comma == std::string_view::npos) comma = params.size();
    const std::string_view decl = params.substr(start, comma - start);
    if (s.count == kMaxParams) {
      s.valid = false;
      return s;
    }
    s.kinds[s.count++] = detail::KindOf(detail::TypeOf(decl));
    start = comma + 1;
  }
  for (size_t i = 0; i < s.count; ++i) {
    const ParamKind k = s.kinds[i];
    const ParamKind next = i + 1 < s.count ? s.kinds[i + 1] : ParamKind::kInvalid;
    const bool sized = next == ParamKind::kU16InOut || next == ParamKind::kU32InOut;
    if (k == ParamKind::kInvalid) s.valid = false;
    if (k == ParamKind::kHandleOut && next == ParamKind::kU16InOut)
      s.kinds[i] = ParamKind::kHandleArrayOut;
    if ((k == ParamKind::kTextOut || k == ParamKind::kBytesOut) && !sized) s.valid = false;
    if (k == ParamKind::kTextArray || k == ParamKind::kFlagArray) {
      bool counted = false;
      for (size_t j = 0; j < i; ++j) counted = counted || s.kinds[j] == ParamKind::kU16;
      if (!counted) s.valid = false;
    }
  }
  return s;
}

// Operation numbers: the place of each function in the list.
enum class Op : uint16_t {
#define IX_API_FUNCTION(name, params, args) name,
#include "dbengine/client/engine_api_list.h"
#undef IX_API_FUNCTION
  kCount
};
inline constexpr size_t kOpCount = size_t(Op::kCount);

inline constexpr std::array<Signature, kOpCount> kSignatures = {{
#define IX_API_FUNCTION(name, params, args) ParseSignature(#name, #params),
#include "dbengine/client/engine_api_list.h"
#undef IX_API_FUNCTION
}};

constexpr bool AllSignaturesValid() {
  for (const Signature& s : kSignatures)
    if (!s.valid) return false;
  return true;
}
static_assert(AllSignaturesValid(), "engine_api_list.h uses a parameter type the protocol lacks");

// FNV-1a over every name and parameter list: the same on both sides only for the same list.
constexpr uint32_t ListFingerprint() {
  uint32_t h = 2166136261u;
  auto mix = [&h](std::string_view text) {
    for (char c : text) {
      h ^= uint8_t(c);
      h *= 16777619u;
    }
    h ^= 0xff;
    h *= 16777619u;
  };
#define IX_API_FUNCTION(name, params, args) mix(#name), mix(#params);
#include "dbengine/client/engine_api_list.h"
#undef IX_API_FUNCTION
  return h;
}

// The index of the parameter whose value routes the call (the first kHandle), or -1 for the
// functions that take no handle (AdsConnect101, AdsGetSQLStmtParams).
constexpr int RoutingParam(Op op) {
  const Signature& s = kSignatures[size_t(op)];
  for (size_t i = 0; i < s.count; ++i)
    if (s.kinds[i] == ParamKind::kHandle) return int(i);
  return -1;
}

}  // namespace inxbld::dbengine::remote
