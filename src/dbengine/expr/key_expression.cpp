/*
 * Compiles a key expression, one or more value expressions separated by semicolons, into
 * fixed-width segments laid end to end, and writes a record's key into a caller buffer of
 * key_length_ bytes. Parse sizes each segment by its type, places it at the running offset and
 * precomputes a byte-to-weight table for it. Evaluate fills the segments in order, copying bare
 * character fields straight through that table and encoding other values by type; Describe reads a
 * stored key back as text, one part per segment joined by ';'.
 */
#include "dbengine/expr/key_expression.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "dbengine/expr/key_encoding.h"
#include "dbengine/expr/lexer.h"
#include "dbengine/expr/value_expr.h"

namespace inxbld::dbengine::expr {

// offset is the sum of the widths of the segments before it; weights is used only when
// direct_field is 0 or more.
struct KeyExpression::Segment {
  std::unique_ptr<Node> node;
  size_t offset = 0;
  size_t width = 0;  // bytes in the key
  int direct_field = -1;  // a bare character field (maybe folded): read straight into the key
  Fold fold = Fold::kNone;
  std::array<uint8_t, 256> weights{};  // direct fields: byte -> collation weight after folding
};

KeyExpression::KeyExpression() = default;
KeyExpression::~KeyExpression() = default;

size_t KeyExpression::SegmentCount() const { return segments_.size(); }

EngineStatus KeyExpression::Parse(const std::string& text, const std::vector<FieldDef>& fields,
                                  std::shared_ptr<const collation::Collation> collation,
                                  std::unique_ptr<KeyExpression>* out) {
  auto fail = [&](const std::string& why) {
    return EngineStatus::Error(code::kInvalidExpression,
                               "Invalid key expression " + QuoteForMessage(text) + ": " + why + ".");
  };
  std::vector<Token> tokens;
  std::string error;
  if (!Tokenize(text, &tokens, &error)) return fail(error);
  std::unique_ptr<KeyExpression> k(new KeyExpression());
  k->text_ = text;
  k->collation_ = collation ? std::move(collation) : collation::Collation::Binary();
  size_t pos = 0;
  // One budget spans all segments, so the limits apply to the whole expression.
  DepthBudget budget;
  while (true) {
    auto node = ParseValue(tokens, &pos, fields, &error, &budget);
    if (!node) return fail(error);
    Segment s;
    switch (node->type()) {
      // Text takes the node's width, e.g. 10 for a 10-character field; numbers take 9 bytes, dates
      // 4, logicals 1.
      case VType::kText: s.width = node->width(); break;
      case VType::kNumber: s.width = kNumberKeyWidth; break;
      case VType::kDate: s.width = kDateKeyWidth; break;
      case VType::kLogical: s.width = kLogicalKeyWidth; break;
    }
    if (s.width == 0) return fail("a segment gives an empty key");
    s.offset = k->key_length_;
    s.direct_field = node->DirectField(&s.fold);
    // Each table entry is the collation weight of the folded byte, so a direct field costs one
    // lookup per byte.
    for (int b = 0; b < 256; ++b)
      s.weights[b] = k->collation_->Weight(uint8_t(FoldChar(char(b), s.fold)));
    s.node = std::move(node);
    k->key_length_ += s.width;
    // The length is checked after each segment is added, so the segment that crosses the limit is
    // the one reported.
    if (k->key_length_ > kMaxKeyLength)
      return fail("key longer than " + std::to_string(kMaxKeyLength) + " bytes");
    k->segments_.push_back(std::move(s));
    if (tokens[pos].kind == Tok::kSemicolon) {
      ++pos;
      continue;
    }
    if (tokens[pos].kind != Tok::kEnd)
      return fail("unexpected \"" + tokens[pos].text + "\" at position " +
                  std::to_string(tokens[pos].pos + 1));
    break;
  }
  *out = std::move(k);
  return EngineStatus::Ok();
}

KeyExpression::Workspace::Workspace() : scratch_(std::make_unique<Scratch>()) {}
KeyExpression::Workspace::~Workspace() = default;

void KeyExpression::Evaluate(const RecordView& record, char* key) const {
  // thread_local gives each thread its own scratch buffers; callers that manage their own pass a
  // Workspace to the overload below.
  thread_local Workspace workspace;  // its buffers are reused from key to key
  Evaluate(record, key, workspace);
}

void KeyExpression::Evaluate(const RecordView& record, char* key, Workspace& workspace) const {
  const collation::Collation& coll = *collation_;
  Scratch& s = *workspace.scratch_;
  Value& v = s.field;
  for (const Segment& seg : segments_) {
    char* out = key + seg.offset;
    if (seg.direct_field >= 0) {
      record.GetInto(static_cast<size_t>(seg.direct_field), &v);
      const std::string& t = v.text;  // empty for null: the all-blank key
      // Text longer than the segment is cut to its width and shorter text is padded with the
      // weight of a blank; null yields all blank weights, the same key as empty text.
      const size_t n = v.IsNull() ? 0 : std::min(t.size(), seg.width);
      const uint8_t* w = seg.weights.data();
      for (size_t i = 0; i < n; ++i) out[i] = char(w[uint8_t(t[i])]);
      if (n < seg.width) std::memset(out + n, w[uint8_t(' ')], seg.width - n);
      continue;
    }
    seg.node->Eval(record, &s);
    switch (seg.node->type()) {
      case VType::kText: coll.WriteKey(s.text, seg.width, out); break;
      case VType::kNumber: EncodeNumber(s.null, s.number, out); break;
      case VType::kDate: EncodeDate(s.null ? 0 : s.julian, out); break;
      case VType::kLogical: EncodeLogical(s.null, s.logical, out); break;
    }
  }
}

// A text segment maps each byte back through Unweigh and drops trailing blanks; a null number, a
// Julian day not above 0 or a null logical gives an empty part, but the ';' stays, e.g. "ABC;;T".
std::string KeyExpression::Describe(const char* key) const {
  std::string out;
  for (size_t i = 0; i < segments_.size(); ++i) {
    const Segment& seg = segments_[i];
    const char* in = key + seg.offset;
    if (i > 0) out += ';';
    switch (seg.node->type()) {
      case VType::kText: {
        std::string t(seg.width, ' ');
        for (size_t j = 0; j < seg.width; ++j) t[j] = char(collation_->Unweigh(uint8_t(in[j])));
        const size_t end = t.find_last_not_of(' ');
        t.resize(end == std::string::npos ? 0 : end + 1);
        out += t;
        break;
      }
      case VType::kNumber: {
        double v;
        if (DecodeNumber(in, &v)) {
          char buf[64];
          // At most 15 significant digits are printed, so 0.1 prints as "0.1".
          std::snprintf(buf, sizeof buf, "%.15g", v);
          out += buf;
        }
        break;
      }
      case VType::kDate: {
        const int32_t j = DecodeDate(in);
        if (j > 0) out += DateToKeyText(j);
        break;
      }
      case VType::kLogical:
        if (in[0] != 0) out += in[0] == 2 ? "T" : "F";
        break;
    }
  }
  return out;
}

}  // namespace inxbld::dbengine::expr
