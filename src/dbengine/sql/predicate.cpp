/*
 * Binds a parsed WHERE predicate to one table and evaluates it record by record. Bind walks the
 * syntax tree once through BindNode. Along the way it resolves each column name to an index with
 * FindColumn and converts each operand to the column's kind with ResolveOperand. It also runs each
 * CONTAINS search once, keeping the matching record numbers sorted in the node. Matches then walks
 * the bound tree per record with Eval in three-valued logic, using CompareValues and the table's
 * collation, which the BoundPredicate holds by pointer.
 */
#include "dbengine/sql/predicate.h"

#include <algorithm>
#include <cctype>

#include "dbengine/sql/sql_error.h"

namespace inxbld::dbengine::sql {
namespace {

// kUnknown arises from comparisons that involve a null.
enum class Tri { kFalse, kTrue, kUnknown };

// Only ASCII a-z are changed; all other bytes pass through unchanged.
std::string UpperAscii(std::string s) {
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return s;
}

// Julian day number of a civil date (proleptic Gregorian).
int32_t JulianDay(int y, int m, int d) {
  // Years are counted from March, so January and February belong to the previous year and a leap
  // day falls at the year's end.
  y -= m <= 2;
  // Floor division for negative years, so each 400-year era starts at a multiple of 400.
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int yoe = y - era * 400;
  // Day of the March-based year: month 3, day 1 gives (153*0+2)/5 + 0 = 0; month 1 maps to index
  // 10, giving (153*10+2)/5 = 306.
  const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  // Days since the era start: 365 per year plus the Gregorian leap days before that year.
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468 + 2440588;
}

bool ParseIsoDate(const std::string& s, int32_t* julian) {
  // Only the exact form YYYY-MM-DD, with dashes at offsets 4 and 7, is accepted.
  if (s.size() != 10 || s[4] != '-' || s[7] != '-') return false;
  int parts[3] = {0, 0, 0};
  const size_t starts[3] = {0, 5, 8}, lens[3] = {4, 2, 2};
  for (int k = 0; k < 3; ++k) {
    for (size_t i = 0; i < lens[k]; ++i) {
      char c = s[starts[k] + i];
      if (c < '0' || c > '9') return false;
      parts[k] = parts[k] * 10 + (c - '0');
    }
  }
  // February allows 29 here; whether that day exists is settled by the leap test below.
  static const int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const int y = parts[0], m = parts[1], d = parts[2];
  // Year 0 and out-of-range months or days are rejected; month 4 with day 31 exceeds kDays[3] =
  // 30.
  if (y < 1 || m < 1 || m > 12 || d < 1 || d > kDays[m - 1]) return false;
  // Gregorian rule: a year divisible by 100 is a leap year only when it is also divisible by 400.
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  if (m == 2 && d == 29 && !leap) return false;
  *julian = JulianDay(y, m, d);
  return true;
}

// Names a column's kind for error messages; integer columns read as numeric, and any other type as
// character.
const char* KindName(FieldType t) {
  switch (t) {
    case FieldType::kLogical: return "logical";
    case FieldType::kDate: return "date";
    case FieldType::kNumeric:
    case FieldType::kInteger: return "numeric";
    default: return "character";
  }
}

}  // namespace

int FindColumn(const std::vector<FieldDef>& fields, const std::string& name) {
  // Both sides are upper-cased, so only ASCII case is ignored; with duplicate names the first
  // position wins.
  const std::string want = UpperAscii(name);
  for (size_t i = 0; i < fields.size(); ++i) {
    if (UpperAscii(fields[i].name) == want) return static_cast<int>(i);
  }
  return -1;
}

EngineStatus ResolveOperand(const Operand& operand, const FieldDef& field,
                            const ParamLookup& params, Value* out) {
  const Value* v = &operand.literal;
  if (operand.kind == Operand::Kind::kParam) {
    // Without a lookup function, every parameter counts as unbound.
    v = params ? params(operand.param) : nullptr;
    if (v == nullptr) {  // unbound: the empty value of the column's kind
      // Unbound parameters skip the kind check and never become null, so col = :p with :p unbound
      // on a numeric column compares against 0.
      switch (field.type) {
        case FieldType::kLogical: *out = Value::Logical(false); break;
        case FieldType::kDate: *out = Value::Date(0); break;
        case FieldType::kNumeric:
        case FieldType::kInteger: *out = Value::Number(0); break;
        default: *out = Value::Text(""); break;
      }
      return EngineStatus::Ok();
    }
  }
  // NULL fits every column kind and skips conversion.
  if (v->IsNull()) {
    *out = Value::Null();
    return EngineStatus::Ok();
  }
  bool fits = false;
  switch (field.type) {
    case FieldType::kLogical:
      // The value is copied even when its kind differs; the fits flag alone decides whether an
      // error follows.
      fits = v->kind == Value::Kind::kLogical;
      *out = *v;
      break;
    case FieldType::kDate: {
      int32_t j = 0;
      // Dates arrive either as date values or as YYYY-MM-DD text, which is converted to a Julian
      // day number; any other text fails.
      if (v->kind == Value::Kind::kDate) {
        fits = true;
        *out = *v;
      } else if (v->kind == Value::Kind::kText && ParseIsoDate(v->text, &j)) {
        fits = true;
        *out = Value::Date(j);
      }
      break;
    }
    case FieldType::kNumeric:
    case FieldType::kInteger:
      fits = v->kind == Value::Kind::kNumber;
      *out = *v;
      break;
    default:
      // Covers both character types; 'abc  ' becomes 'abc' so that it compares equal to the stored
      // value.
      fits = v->kind == Value::Kind::kText;
      if (fits) {
        std::string t = v->text;
        while (!t.empty() && t.back() == ' ') t.pop_back();  // values are kept without them
        *out = Value::Text(std::move(t));
      }
      break;
  }
  if (!fits) {
    return SqlError(native::kTypeMismatch, operand.pos,
                    std::string("the value does not fit ") + KindName(field.type) + " column " +
                        field.name);
  }
  return EngineStatus::Ok();
}

int CompareValues(const Value& a, const Value& b, const FieldDef& field,
                  const collation::Collation& collation) {
  // Nulls sort first: null against non-null gives 0 - 1 = -1, the reverse gives 1, and two nulls
  // give 0.
  if (a.IsNull() || b.IsNull()) return static_cast<int>(!a.IsNull()) - static_cast<int>(!b.IsNull());
  switch (field.type) {
    // Only the member matching the column's kind is read, so both values must already have that
    // kind, as ResolveOperand ensures for operands.
    case FieldType::kLogical: return static_cast<int>(a.logical) - static_cast<int>(b.logical);
    case FieldType::kDate: return a.julian < b.julian ? -1 : (a.julian > b.julian ? 1 : 0);
    case FieldType::kNumeric:
    case FieldType::kInteger: return a.number < b.number ? -1 : (a.number > b.number ? 1 : 0);
    // Upper-casing both sides before the collation compares makes 'abc' and 'ABC' equal in
    // case-insensitive columns.
    case FieldType::kCiCharacter: return collation.Compare(UpperAscii(a.text), UpperAscii(b.text));
    default: return collation.Compare(a.text, b.text);
  }
}

// One node of the bound tree; which fields matter depends on kind: children for AND, OR and NOT,
// column and field for leaves, value and op for comparisons, negated for IS NULL, and recnos for
// CONTAINS.
struct BoundPredicate::Node {
  Predicate::Kind kind = Predicate::Kind::kCompare;
  size_t column = 0;
  // A copy of the column's definition, so evaluation does not consult the table.
  FieldDef field;
  CompareOp op = CompareOp::kEq;
  Value value;
  bool negated = false;
  std::vector<uint32_t> recnos;  // kContains, ascending
  // AND and OR nodes have two children and NOT has one, as the parser builds them.
  std::vector<std::unique_ptr<Node>> children;
};

BoundPredicate::BoundPredicate(std::unique_ptr<Node> root, const collation::Collation* collation)
    : root_(std::move(root)), collation_(collation) {}
BoundPredicate::~BoundPredicate() = default;

namespace {

EngineStatus BindNode(const Predicate& p, TableAccess& table, const ParamLookup& params,
                      std::unique_ptr<BoundPredicate::Node>* out) {
  // Kind, negation and operator are copied for every node; only the leaf-specific parts are filled
  // below.
  auto n = std::make_unique<BoundPredicate::Node>();
  n->kind = p.kind;
  n->negated = p.negated;
  n->op = p.op;
  if (p.kind == Predicate::Kind::kAnd || p.kind == Predicate::Kind::kOr ||
      p.kind == Predicate::Kind::kNot) {
    // Children are bound depth-first; the first failing child aborts, and the partial node is
    // freed with n.
    for (const auto& child : p.children) {
      std::unique_ptr<BoundPredicate::Node> c;
      EngineStatus s = BindNode(*child, table, params, &c);
      if (!s.ok()) return s;
      n->children.push_back(std::move(c));
    }
    *out = std::move(n);
    return EngineStatus::Ok();
  }
  // Any other kind is a leaf naming a column, which must exist in the table.
  const int col = FindColumn(table.Fields(), p.column);
  if (col < 0) {
    return SqlError(native::kColumnNotFound, p.column_pos,
                    "column " + p.column + " is not in the table");
  }
  n->column = static_cast<size_t>(col);
  n->field = table.Fields()[n->column];
  EngineStatus s;
  if (p.kind == Predicate::Kind::kCompare) {
    s = ResolveOperand(p.operand, n->field, params, &n->value);
  } else if (p.kind == Predicate::Kind::kContains) {
    bool has_index = false;
    // The search runs once at bind time; has_index tells a missing index apart from a search with
    // no hits.
    s = table.FullTextSearch(n->field.name, p.words, &has_index, &n->recnos);
    if (s.ok() && !has_index) {
      s = SqlError(native::kNoFullTextIndex, p.column_pos,
                   "column " + p.column + " has no full-text index for CONTAINS");
    }
    // Sorted so that Eval can test each record by binary search.
    std::sort(n->recnos.begin(), n->recnos.end());
  }
  if (s.ok()) *out = std::move(n);
  return s;
}

Tri Not(Tri t) { return t == Tri::kUnknown ? t : (t == Tri::kTrue ? Tri::kFalse : Tri::kTrue); }

Tri Eval(const BoundPredicate::Node& n, uint32_t recno, const RecordView& record,
         const collation::Collation& collation) {
  switch (n.kind) {
    case Predicate::Kind::kAnd: {
      // A false left side skips the right; unknown AND false is false, while unknown AND true
      // stays unknown.
      Tri a = Eval(*n.children[0], recno, record, collation);
      if (a == Tri::kFalse) return a;
      Tri b = Eval(*n.children[1], recno, record, collation);
      if (b == Tri::kFalse) return b;
      return a == Tri::kTrue && b == Tri::kTrue ? Tri::kTrue : Tri::kUnknown;
    }
    case Predicate::Kind::kOr: {
      // A true side wins; false OR unknown is unknown.
      Tri a = Eval(*n.children[0], recno, record, collation);
      if (a == Tri::kTrue) return a;
      Tri b = Eval(*n.children[1], recno, record, collation);
      if (b == Tri::kTrue) return b;
      return a == Tri::kFalse && b == Tri::kFalse ? Tri::kFalse : Tri::kUnknown;
    }
    case Predicate::Kind::kNot: return Not(Eval(*n.children[0], recno, record, collation));
    case Predicate::Kind::kIsNull: {
      // Never unknown; negated turns the test into IS NOT NULL.
      bool is_null = record.Get(n.column).IsNull();
      return is_null != n.negated ? Tri::kTrue : Tri::kFalse;
    }
    case Predicate::Kind::kContains:
      // A record either is or is not in the CONTAINS result, so this is never unknown.
      return std::binary_search(n.recnos.begin(), n.recnos.end(), recno) ? Tri::kTrue : Tri::kFalse;
    case Predicate::Kind::kCompare: break;
  }
  const Value v = record.Get(n.column);
  // A null on either side makes the comparison unknown.
  if (v.IsNull() || n.value.IsNull()) return Tri::kUnknown;
  const int c = CompareValues(v, n.value, n.field, collation);
  bool r = false;
  switch (n.op) {
    case CompareOp::kEq: r = c == 0; break;
    case CompareOp::kNe: r = c != 0; break;
    case CompareOp::kLt: r = c < 0; break;
    case CompareOp::kLe: r = c <= 0; break;
    case CompareOp::kGt: r = c > 0; break;
    case CompareOp::kGe: r = c >= 0; break;
  }
  return r ? Tri::kTrue : Tri::kFalse;
}

}  // namespace

EngineStatus BoundPredicate::Bind(const Predicate& p, TableAccess& table, const ParamLookup& params,
                                  std::unique_ptr<BoundPredicate>* out) {
  std::unique_ptr<Node> root;
  EngineStatus s = BindNode(p, table, params, &root);
  if (!s.ok()) return s;
  // Holds a pointer to the table's collation, which must stay alive as long as the bound predicate
  // does.
  out->reset(new BoundPredicate(std::move(root), &table.Collation()));
  return EngineStatus::Ok();
}

bool BoundPredicate::Matches(uint32_t recno, const RecordView& record) const {
  // Unknown counts as no match; NOT (x = 1) does not match a record where x is null, since NOT of
  // unknown stays unknown.
  return Eval(*root_, recno, record, *collation_) == Tri::kTrue;
}

}  // namespace inxbld::dbengine::sql
