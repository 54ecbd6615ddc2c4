/*
 * Builds and evaluates typed value trees for key and filter expressions. A recursive-descent
 * Parser reads the token list and produces Nodes: fields, literals, binary plus and minus,
 * negation and function calls. While parsing it checks argument types, fixes each node's result
 * type and maximum text width, and uses a shared DepthBudget to cap nesting and the number of
 * operators. During evaluation each node evaluates its first operand into the caller's Scratch and
 * changes it in place. Binary nodes evaluate their right operand into a per-thread slot whose
 * number was assigned at parse time. Free helpers do ASCII case folding and Julian-day date
 * conversion.
 */
#include "dbengine/expr/value_expr.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>

#include "dbengine/common/text_case.h"

namespace inxbld::dbengine::expr {
namespace {

// Upper bound on a text node's static width, on a text literal's length and on every integer
// function argument, all checked at parse time.
constexpr size_t kMaxTextWidth = 4096;

const char* TypeName(VType t) {
  switch (t) {
    case VType::kText: return "text";
    case VType::kNumber: return "number";
    case VType::kDate: return "date";
    case VType::kLogical: return "logical";
  }
  return "?";
}

class FieldNode : public Node {
 public:
  FieldNode(size_t index, VType type, size_t width) : Node(type, width), index_(index) {}
  // Reads field index_ of the record into out->field and converts it into out's typed member; a
  // null value gives blanks, 0, the empty date or false, with out->null set.
  void Eval(const RecordView& record, Scratch* out) const override {
    Value& v = out->field;  // its text buffer is reused from record to record
    record.GetInto(index_, &v);
    out->null = v.IsNull();
    if (out->null) v.text.clear();
    switch (type()) {
      case VType::kText:  // copied into out's buffer, which is reused from key to key
        // Text is cut to the field width and then padded with blanks, so its length equals
        // width().
        out->text.assign(v.text, 0, std::min(v.text.size(), width()));
        out->text.resize(width(), ' ');
        break;
      case VType::kNumber: out->number = v.IsNull() ? 0 : v.number; break;
      case VType::kDate: out->julian = v.IsNull() ? 0 : v.julian; break;
      case VType::kLogical: out->logical = !v.IsNull() && v.logical; break;
    }
  }
  // Only a bare text field counts as a direct field, and it is reported with no folding.
  int DirectField(Fold* fold) const override {
    if (type() != VType::kText) return -1;
    *fold = Fold::kNone;
    return static_cast<int>(index_);
  }

 private:
  size_t index_;
};

class LiteralNode : public Node {
 public:
  // A text literal's width is its length; other literals have width 0.
  LiteralNode(VType type, Scratch value)
      : Node(type, type == VType::kText ? value.text.size() : 0), value_(std::move(value)) {}
  // Copies the whole stored Scratch, text included, over out.
  void Eval(const RecordView&, Scratch* out) const override { *out = value_; }
  bool Literal(Scratch* out) const override { *out = value_; return true; }

 private:
  Scratch value_;
};

// The right-hand values of "+" and "-", one slot per operator node of an expression, kept per
// thread so that evaluating key after key reuses their buffers instead of allocating.
// A deque: growing it keeps the references that outer nodes hold valid.
Scratch& RhsSlot(size_t slot) {
  thread_local std::deque<Scratch> slots;
  // The deque grows on demand to cover slot; slot numbers come from Parser::next_slot_ and start
  // at 0 for each parsed expression.
  if (slots.size() <= slot) slots.resize(slot + 1);
  return slots[slot];
}

// date + days. A table may hold any 32-bit day number and the days come from arbitrary
// numbers, so the sum is formed without overflow; a result outside 0001-01-01..9999-12-31, or
// days that are not a finite number, give the empty date, as does an empty date.
int32_t ShiftDate(int32_t julian, double days) {
  constexpr double kFirst = 1721426;  // 0001-01-01
  constexpr double kLast = 5373484;   // 9999-12-31
  if (julian == 0 || !std::isfinite(days)) return 0;
  // Fractions of a day are dropped toward zero: 2451545 (2000-01-01) plus 1.9 gives 2451546, and
  // minus 1.9 gives 2451544.
  const double shifted = double(julian) + std::trunc(days);
  if (shifted < kFirst || shifted > kLast) return 0;
  return static_cast<int32_t>(shifted);
}

class ArithNode : public Node {
 public:
  ArithNode(VType type, size_t width, bool minus, size_t slot, std::unique_ptr<Node> a,
            std::unique_ptr<Node> b)
      : Node(type, width), minus_(minus), slot_(slot), a_(std::move(a)), b_(std::move(b)) {}
  void Eval(const RecordView& record, Scratch* out) const override {
    // The left operand is evaluated straight into out, which becomes the result once the operator
    // is applied.
    a_->Eval(record, out);
    // b_ may use slots of its own but never this one (slots are unique within an expression).
    Scratch& rhs = RhsSlot(slot_);
    b_->Eval(record, &rhs);
    const VType ta = a_->type(), tb = b_->type();
    if (ta == VType::kText) {
      if (minus_) {  // a - b: a's trailing blanks move behind b
        // Example: "AB  " - "CD" gives "ABCD  "; the total length stays the sum of both texts'
        // lengths.
        size_t end = out->text.find_last_not_of(' ');
        size_t kept = end == std::string::npos ? 0 : end + 1;
        size_t blanks = out->text.size() - kept;
        out->text.resize(kept);
        out->text += rhs.text;
        out->text.append(blanks, ' ');
      } else {
        // Plain "+" keeps both operands' blanks, so "AB  " + "CD" gives "AB  CD".
        out->text += rhs.text;
      }
      // Joined text is null only when both sides are null; otherwise a null side contributes only
      // its blanks.
      out->null = out->null && rhs.null;
    } else if (ta == VType::kNumber) {
      out->number = minus_ ? out->number - rhs.number : out->number + rhs.number;
      out->null = out->null || rhs.null;
    } else if (tb == VType::kNumber) {  // date +/- days
      // Subtracting days is done by adding their negation; ShiftDate turns out-of-range results
      // into the empty date.
      out->julian = ShiftDate(out->julian, minus_ ? -rhs.number : rhs.number);
      out->null = out->null || rhs.null;
    } else {  // date - date
      out->number = double(out->julian) - double(rhs.julian);
      // A difference involving an empty date (julian 0) is null.
      out->null = out->null || rhs.null || out->julian == 0 || rhs.julian == 0;
    }
  }

 private:
  bool minus_;
  size_t slot_;
  std::unique_ptr<Node> a_, b_;
};

class NegateNode : public Node {
 public:
  explicit NegateNode(std::unique_ptr<Node> a) : Node(VType::kNumber, 0), a_(std::move(a)) {}
  void Eval(const RecordView& record, Scratch* out) const override {
    a_->Eval(record, out);
    // Only the number is negated; Unary builds this node only over numeric operands.
    out->number = -out->number;
  }

 private:
  std::unique_ptr<Node> a_;
};

enum class Fn { kUpper, kLower, kLeft, kRight, kSubstr, kTrim, kLtrim, kRtrim, kStr, kDtos };

struct FnSpec {
  const char* name;
  Fn fn;
  VType arg;       // type of the first argument
  // min_ints and max_ints bound how many integer literals may follow the first argument; SUBSTR,
  // for example, takes one or two.
  int min_ints, max_ints;  // further arguments: integer literals
};

// Call looks names up here without regard to letter case, and the first argument's type must equal
// arg exactly.
constexpr FnSpec kFunctions[] = {
    {"UPPER", Fn::kUpper, VType::kText, 0, 0},  {"LOWER", Fn::kLower, VType::kText, 0, 0},
    {"LEFT", Fn::kLeft, VType::kText, 1, 1},    {"RIGHT", Fn::kRight, VType::kText, 1, 1},
    {"SUBSTR", Fn::kSubstr, VType::kText, 1, 2}, {"TRIM", Fn::kTrim, VType::kText, 0, 0},
    {"LTRIM", Fn::kLtrim, VType::kText, 0, 0},  {"RTRIM", Fn::kRtrim, VType::kText, 0, 0},
    {"STR", Fn::kStr, VType::kNumber, 0, 2},    {"DTOS", Fn::kDtos, VType::kDate, 0, 0},
};

class FuncNode : public Node {
 public:
  FuncNode(Fn fn, VType type, size_t width, std::unique_ptr<Node> arg, std::vector<int> ints)
      : Node(type, width), fn_(fn), arg_(std::move(arg)), ints_(std::move(ints)) {}

  void Eval(const RecordView& record, Scratch* out) const override {
    arg_->Eval(record, out);
    std::string& s = out->text;
    switch (fn_) {
      case Fn::kUpper:
      case Fn::kLower: {
        const Fold f = fn_ == Fn::kUpper ? Fold::kUpper : Fold::kLower;
        // FoldChar changes only ASCII letters, so all other bytes pass through unchanged.
        for (char& c : s) c = FoldChar(c, f);
        break;
      }
      // width() was fixed in Call as the smaller of the argument width and the count, so LEFT
      // keeps the first width() characters.
      case Fn::kLeft: s.resize(std::min(s.size(), width())); break;
      case Fn::kRight:
        // RIGHT keeps the last width() characters by dropping the excess from the front.
        if (s.size() > width()) s.erase(0, s.size() - width());
        break;
      case Fn::kSubstr: {
        // ints_[0] is 1-based and at least 1, as checked in Call. Example: a 10-wide "ABCDEFGHIJ"
        // with SUBSTR(x, 3, 4) drops 2 characters to give "CDEFGHIJ", then is cut to width 4,
        // giving "CDEF".
        const size_t start = static_cast<size_t>(ints_[0] - 1);
        s.erase(0, std::min(start, s.size()));
        if (s.size() > width()) s.resize(width());
        break;
      }
      case Fn::kTrim:
      case Fn::kRtrim: {
        // TRIM and RTRIM both remove trailing blanks only; an all-blank text becomes empty.
        const size_t end = s.find_last_not_of(' ');
        s.resize(end == std::string::npos ? 0 : end + 1);
        break;
      }
      // When the text is all blanks, find_first_not_of returns npos, and taking the min with size
      // makes the erase remove everything.
      case Fn::kLtrim: s.erase(0, std::min(s.size(), s.find_first_not_of(' '))); break;
      case Fn::kStr: {
        // The defaults are 10 characters and no decimals, matching the width computed in Call.
        const int len = ints_.size() > 0 ? ints_[0] : 10;
        const int dec = ints_.size() > 1 ? ints_[1] : 0;
        if (out->null) {
          // A null number gives len blanks.
          s.assign(static_cast<size_t>(len), ' ');
        } else {
          char buf[128];
          // Right-aligns the number in len characters with dec decimals; a result longer than len,
          // such as 12 digits in STR(x, 10), becomes len asterisks instead of being cut.
          const int n = std::snprintf(buf, sizeof buf, "%*.*f", len, dec, out->number);
          if (n < 0 || n > len) s.assign(static_cast<size_t>(len), '*');
          else s.assign(buf, static_cast<size_t>(n));
        }
        break;
      }
      // DTOS gives 8 characters, and blanks for null or the empty date.
      case Fn::kDtos: s = DateToKeyText(out->null ? 0 : out->julian); break;
    }
  }

  // UPPER or LOWER directly over a bare text field reports that field with its folding; nested
  // folds such as UPPER(LOWER(f)) and every other function report -1.
  int DirectField(Fold* fold) const override {
    if (fn_ != Fn::kUpper && fn_ != Fn::kLower) return -1;
    Fold inner = Fold::kNone;
    const int f = arg_->DirectField(&inner);
    if (f < 0 || inner != Fold::kNone) return -1;
    *fold = fn_ == Fn::kUpper ? Fold::kUpper : Fold::kLower;
    return f;
  }

 private:
  Fn fn_;
  std::unique_ptr<Node> arg_;
  std::vector<int> ints_;
};

// Numeric and integer fields both evaluate as numbers, and both character kinds evaluate as text.
VType FieldVType(FieldType t) {
  switch (t) {
    case FieldType::kLogical: return VType::kLogical;
    case FieldType::kNumeric:
    case FieldType::kInteger: return VType::kNumber;
    case FieldType::kDate: return VType::kDate;
    case FieldType::kCharacter:
    case FieldType::kCiCharacter: return VType::kText;
  }
  return VType::kText;
}

class Parser {
 public:
  // pos_ and budget_ are references, so the caller sees the tokens consumed and the limits used
  // after parsing returns.
  Parser(const std::vector<Token>& tokens, size_t* pos, const std::vector<FieldDef>& fields,
         std::string* error, DepthBudget* budget)
      : t_(tokens), pos_(*pos), fields_(fields), error_(error), budget_(*budget) {}

  // Parses a left-associative chain of "+" and "-", so a - b - c becomes (a - b) - c; each
  // operator counts against the budget before its right operand is parsed.
  std::unique_ptr<Node> Sum() {
    auto left = Unary();
    while (left && (Peek().kind == Tok::kPlus || Peek().kind == Tok::kMinus)) {
      const Token& op = t_[pos_++];
      const bool minus = op.kind == Tok::kMinus;
      if (++budget_.operators > kMaxExpressionOperators)
        return Fail("too many operators in the expression", op.pos);
      auto right = Unary();
      if (!right) return nullptr;
      left = Combine(std::move(left), std::move(right), minus, op.pos);
    }
    return left;
  }

 private:
  const Token& Peek() const { return t_[pos_]; }

  // Only the first failure is recorded, so an error from a nested call is not overwritten as the
  // recursion unwinds.
  std::unique_ptr<Node> Fail(const std::string& what, size_t at) {
    if (error_->empty()) *error_ = what + " at position " + std::to_string(at + 1);
    return nullptr;
  }

  std::unique_ptr<Node> Combine(std::unique_ptr<Node> a, std::unique_ptr<Node> b, bool minus,
                                size_t at) {
    // Allowed pairs are text with text (joined, widths summed), number with number, date plus or
    // minus a number (giving a date), and date minus date (giving a number of days); any other
    // pair, such as number + date, is an error naming both types.
    const VType ta = a->type(), tb = b->type();
    VType result;
    size_t width = 0;
    if (ta == VType::kText && tb == VType::kText) {
      result = VType::kText;
      width = a->width() + b->width();
      if (width > kMaxTextWidth) return Fail("text result too long", at);
    } else if (ta == VType::kNumber && tb == VType::kNumber) {
      result = VType::kNumber;
    } else if (ta == VType::kDate && tb == VType::kNumber) {
      result = VType::kDate;
    } else if (ta == VType::kDate && tb == VType::kDate && minus) {
      result = VType::kNumber;
    } else {
      return Fail(std::string("cannot ") + (minus ? "subtract " : "add ") + TypeName(tb) +
                      (minus ? " from " : " to ") + TypeName(ta),
                  at);
    }
    // Each operator node takes a new slot number, so nested operators of one expression never
    // share a right-hand buffer.
    return std::make_unique<ArithNode>(result, width, minus, next_slot_++, std::move(a),
                                       std::move(b));
  }

  // Every level of nesting passes through here: a sign, a parenthesis or a function argument.
  std::unique_ptr<Node> Unary() {
    // Level raises the nesting count on entry and lowers it on every return path, so the count
    // follows only the current recursion depth.
    struct Level {
      int& n;
      explicit Level(int& count) : n(++count) {}
      ~Level() { --n; }
    } level(budget_.nesting);
    if (level.n > kMaxExpressionNesting) return Fail("expression nested too deeply", Peek().pos);
    // Signs nest by recursion, so "--x" becomes NegateNode(NegateNode(x)), and each sign costs one
    // nesting level.
    if (Peek().kind == Tok::kMinus) {
      const size_t at = Peek().pos;
      ++pos_;
      auto a = Unary();
      if (!a) return nullptr;
      if (a->type() != VType::kNumber) return Fail("minus sign before a non-number", at);
      return std::make_unique<NegateNode>(std::move(a));
    }
    return Primary();
  }

  std::unique_ptr<Node> Primary() {
    const Token& tok = Peek();
    switch (tok.kind) {
      case Tok::kNumber: {
        ++pos_;
        Scratch v;
        v.number = tok.number;
        return std::make_unique<LiteralNode>(VType::kNumber, v);
      }
      case Tok::kString: {
        ++pos_;
        if (tok.text.size() > kMaxTextWidth) return Fail("text literal too long", tok.pos);
        Scratch v;
        v.text = tok.text;
        return std::make_unique<LiteralNode>(VType::kText, v);
      }
      case Tok::kLogical: {
        ++pos_;
        Scratch v;
        v.logical = tok.logical;
        return std::make_unique<LiteralNode>(VType::kLogical, v);
      }
      // Parentheses only group: the inner tree is returned as it is, with no node of its own.
      case Tok::kLParen: {
        ++pos_;
        auto inner = Sum();
        if (!inner) return nullptr;
        if (Peek().kind != Tok::kRParen) return Fail("\")\" expected", Peek().pos);
        ++pos_;
        return inner;
      }
      case Tok::kIdent: {
        ++pos_;
        // An identifier directly followed by "(" is parsed as a function call, not as a field.
        if (Peek().kind == Tok::kLParen) return Call(tok);
        // Fields are matched without regard to letter case, in table order, and the first match
        // wins; a text field's width is its declared length.
        for (size_t i = 0; i < fields_.size(); ++i) {
          if (EqualsNoCase(fields_[i].name, tok.text)) {
            const VType vt = FieldVType(fields_[i].type);
            return std::make_unique<FieldNode>(i, vt, vt == VType::kText ? fields_[i].length : 0);
          }
        }
        return Fail("unknown field \"" + tok.text + "\"", tok.pos);
      }
      case Tok::kEnd: return Fail("value expected", tok.pos);
      default: return Fail("unexpected \"" + tok.text + "\"", tok.pos);
    }
  }

  std::unique_ptr<Node> Call(const Token& name) {
    const FnSpec* spec = nullptr;
    for (const FnSpec& f : kFunctions)
      if (EqualsNoCase(f.name, name.text)) spec = &f;
    if (!spec) return Fail("unknown function \"" + name.text + "\"", name.pos);
    ++pos_;  // "("
    auto arg = Sum();
    if (!arg) return nullptr;
    if (arg->type() != spec->arg)
      return Fail(std::string(spec->name) + " needs a " + TypeName(spec->arg) + " argument",
                  name.pos);
    std::vector<int> ints;
    while (Peek().kind == Tok::kComma) {
      ++pos_;
      const Token& n = Peek();
      // Each further argument must be a whole-number literal from 0 to kMaxTextWidth; computed
      // values are not accepted here.
      if (n.kind != Tok::kNumber || n.number != std::floor(n.number) || n.number < 0 ||
          n.number > double(kMaxTextWidth))
        return Fail(std::string(spec->name) + " needs a whole number", n.pos);
      ints.push_back(static_cast<int>(n.number));
      ++pos_;
    }
    if (Peek().kind != Tok::kRParen) return Fail("\")\" expected", Peek().pos);
    ++pos_;
    // The argument count is checked only after the closing parenthesis, so LEFT(x), for example,
    // fails here with a wrong-number message.
    if (static_cast<int>(ints.size()) < spec->min_ints ||
        static_cast<int>(ints.size()) > spec->max_ints)
      return Fail("wrong number of arguments to " + std::string(spec->name), name.pos);

    const size_t w = arg->width();
    size_t width = w;
    // Every function yields text, STR and DTOS included.
    VType type = VType::kText;
    switch (spec->fn) {
      case Fn::kLeft:
      // For example, LEFT(x, 20) on a 10-wide x has width 10.
      case Fn::kRight: width = std::min(w, size_t(ints[0])); break;
      case Fn::kSubstr: {
        if (ints[0] < 1) return Fail("SUBSTR starts at 1", name.pos);
        const size_t start = size_t(ints[0]);
        // This is the number of characters from start to the end of the argument; a start past the
        // end leaves width 0.
        const size_t avail = start <= w ? w - start + 1 : 0;
        width = ints.size() > 1 ? std::min(avail, size_t(ints[1])) : avail;
        break;
      }
      case Fn::kStr: {
        const int len = ints.size() > 0 ? ints[0] : 10;
        const int dec = ints.size() > 1 ? ints[1] : 0;
        // The length must be at least 1, and with decimals it must leave room for the point and at
        // least one digit: STR(x, 4, 2) is accepted, STR(x, 3, 2) is not.
        if (len < 1 || dec > 15 || (dec > 0 && dec + 2 > len))
          return Fail("STR length and decimals do not fit", name.pos);
        width = size_t(len);
        break;
      }
      case Fn::kDtos: width = 8; break;
      default: break;
    }
    return std::make_unique<FuncNode>(spec->fn, type, width, std::move(arg), std::move(ints));
  }

  const std::vector<Token>& t_;
  size_t& pos_;
  const std::vector<FieldDef>& fields_;
  std::string* error_;
  DepthBudget& budget_;
  size_t next_slot_ = 0;
};

}  // namespace

std::unique_ptr<Node> ParseValue(const std::vector<Token>& tokens, size_t* pos,
                                 const std::vector<FieldDef>& fields, std::string* error,
                                 DepthBudget* budget) {
  // When the caller passes no budget, a local one serves this single call.
  DepthBudget own;
  Parser p(tokens, pos, fields, error, budget ? budget : &own);
  return p.Sum();
}

std::unique_ptr<Node> MakeLiteral(VType type, Scratch value) {
  return std::make_unique<LiteralNode>(type, std::move(value));
}

char FoldChar(char c, Fold fold) {
  // Only ASCII letters are folded; every other byte is returned as it is.
  if (fold == Fold::kUpper && c >= 'a' && c <= 'z') return char(c - 'a' + 'A');
  if (fold == Fold::kLower && c >= 'A' && c <= 'Z') return char(c - 'A' + 'a');
  return c;
}

void JulianToDate(int32_t julian, int* y, int* m, int* d) {
  // Zero or negative day numbers stand for the empty date and give 0/0/0.
  if (julian <= 0) {
    *y = *m = *d = 0;
    return;
  }
  // This is the integer form of the Gregorian calendar conversion; 64-bit intermediates keep any
  // 32-bit day number from overflowing.
  const int64_t a = int64_t(julian) + 32044;
  const int64_t b = (4 * a + 3) / 146097;
  const int64_t c = a - 146097 * b / 4;
  const int64_t dd = (4 * c + 3) / 1461;
  const int64_t e = c - 1461 * dd / 4;
  const int64_t mm = (5 * e + 2) / 153;
  *d = int(e - (153 * mm + 2) / 5 + 1);
  *m = int(mm + 3 - 12 * (mm / 10));
  *y = int(100 * b + dd - 4800 + mm / 10);
}

int32_t DateToJulian(int y, int m, int d) {
  const int a = (14 - m) / 12;
  const int64_t yy = int64_t(y) + 4800 - a;
  const int mm = m + 12 * a - 3;
  // Inverse of JulianToDate, so 2000, 1, 1 gives 2451545. It does not validate its input;
  // ParseDateText does that by converting the result back.
  return int32_t(d + (153 * mm + 2) / 5 + 365 * yy + yy / 4 - yy / 100 + yy / 400 - 32045);
}

bool ParseDateText(const std::string& text, int32_t* julian) {
  std::string digits;
  // Accepts exactly 8 characters, or the form YYYY-MM-DD, which is reduced to 8 digits.
  if (text.size() == 8) digits = text;
  else if (text.size() == 10 && text[4] == '-' && text[7] == '-')
    digits = text.substr(0, 4) + text.substr(5, 2) + text.substr(8, 2);
  else return false;
  for (char c : digits)
    if (c < '0' || c > '9') return false;
  const int y = std::stoi(digits.substr(0, 4)), m = std::stoi(digits.substr(4, 2)),
            d = std::stoi(digits.substr(6, 2));
  if (y < 1 || m < 1 || m > 12 || d < 1 || d > 31) return false;
  const int32_t j = DateToJulian(y, m, d);
  int yy, mm, dd;
  JulianToDate(j, &yy, &mm, &dd);
  // Converting back catches days past a month's end: 2023-02-30 maps to a day in March and is
  // rejected.
  if (yy != y || mm != m || dd != d) return false;
  *julian = j;
  return true;
}

std::string DateToKeyText(int32_t julian) {
  if (julian <= 0) return std::string(8, ' ');
  int y, m, d;
  JulianToDate(julian, &y, &m, &d);
  char buf[16];
  // The year is taken modulo 10000, so the text fills exactly 8 characters.
  std::snprintf(buf, sizeof buf, "%04d%02d%02d", y % 10000, m, d);
  return std::string(buf, 8);
}

}  // namespace inxbld::dbengine::expr
