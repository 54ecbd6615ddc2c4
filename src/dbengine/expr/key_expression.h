// Index key expressions: parsed once against a table's fields, then evaluated per record into
// key bytes of a fixed length that sort bytewise (memcmp) in the order of the expression's
// values. Grammar and key encodings: docs/dbengine-expressions.md.
//
// CMake target: inxbld_dbengine_expr (static, position-independent; links
// inxbld_dbengine_collation).
//
//  * Segments joined by ";" form a compound key: the segment keys side by side.
//  * Character results are padded with blanks to their static width and written as collation
//    weights; null and the empty text therefore give the same (all-blank) key.
//  * Numbers, dates and logicals have fixed-width encodings; null sorts first (for dates null
//    and the empty date are the same key).
// Descending order is not the expression's business: the index inverts the bytes.
//
// Thread safety: a parsed KeyExpression is immutable; Evaluate may run on many threads at once.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "dbengine/collation/collation.h"
#include "dbengine/common/engine_status.h"
#include "dbengine/common/value.h"

namespace inxbld::dbengine::expr {

struct Scratch;

// Longest key an expression may produce, in bytes.
inline constexpr size_t kMaxKeyLength = 1024;

class KeyExpression {
 public:
  ~KeyExpression();

  // Parses text against fields (names matched without regard to letter case). On failure:
  // engine error 5051 whose text quotes the expression and says what is wrong; *out unchanged.
  static EngineStatus Parse(const std::string& text, const std::vector<FieldDef>& fields,
                            std::shared_ptr<const collation::Collation> collation,
                            std::unique_ptr<KeyExpression>* out);

  const std::string& Text() const { return text_; }
  size_t KeyLength() const { return key_length_; }
  size_t SegmentCount() const;

  // Writes exactly KeyLength() bytes at key. Precondition: record has the fields the
  // expression was parsed against.
  void Evaluate(const RecordView& record, char* key) const;

  // Working storage of Evaluate that a caller evaluating key after key on one thread keeps
  // (the plain Evaluate uses one per thread, found anew for every key). Any expression may use
  // it; one thread at a time.
  class Workspace {
   public:
    Workspace();
    ~Workspace();
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;

   private:
    friend class KeyExpression;
    std::unique_ptr<Scratch> scratch_;
  };
  void Evaluate(const RecordView& record, char* key, Workspace& workspace) const;

  // A readable form of key bytes this expression produced: segments separated by ";",
  // character segments without trailing blanks, dates as YYYYMMDD, numbers in decimal.
  std::string Describe(const char* key) const;

 private:
  struct Segment;
  KeyExpression();
  std::string text_;
  size_t key_length_ = 0;
  std::vector<Segment> segments_;
  std::shared_ptr<const collation::Collation> collation_;
};

}  // namespace inxbld::dbengine::expr
