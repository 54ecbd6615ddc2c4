#include "memory_target.h"

#include <cstdio>

#include "dbengine/common/error_codes.h"
#include "dbengine/expr/key_expression.h"
#include "dbengine/fulltext/noise_words.h"

namespace inxbld::dbengine::sql::testing {
namespace {

// Holds pointers only, so a Row is meant for the single visit call it is built for.
class Row : public RecordView {
 public:
  Row(const std::vector<FieldDef>* f, const std::vector<Value>* v) : f_(f), v_(v) {}
  const std::vector<FieldDef>& Fields() const override { return *f_; }
  Value Get(size_t i) const override { return (*v_)[i]; }

 private:
  const std::vector<FieldDef>* f_;
  const std::vector<Value>* v_;
};

// Only ASCII a–z are changed; every other byte stays as it is.
std::string Upper(std::string s) {
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return s;
}

// Null, number, date and logical values all index as empty text.
std::string TextOf(const Value& v) { return v.kind == Value::Kind::kText ? v.text : ""; }

}  // namespace

class MemoryAccess : public TableAccess {
 public:
  // open_ counts live accesses, so open_tables() returns to zero only when every statement has
  // released its tables.
  MemoryAccess(MemoryTarget* target, MemoryTable* table) : target_(target), t_(table) {
    ++target_->open_;
  }
  ~MemoryAccess() override { --target_->open_; }

  const std::vector<FieldDef>& Fields() const override { return t_->fields; }
  const collation::Collation& Collation() const override { return *target_->collation_; }

  // Deleted records are skipped. The first non-ok status from visit stops the walk and is
  // returned.
  EngineStatus ForEach(
      const std::function<EngineStatus(uint32_t, const RecordView&)>& visit) override {
    for (size_t i = 0; i < t_->records.size(); ++i) {
      if (t_->deleted[i]) continue;
      EngineStatus s = visit(static_cast<uint32_t>(i + 1), Row(&t_->fields, &t_->records[i]));
      if (!s.ok()) return s;
    }
    return EngineStatus::Ok();
  }

  EngineStatus DeleteRecord(uint32_t recno) override {
    // The counter is raised before the comparison. With fail_delete_at = 2, the first delete
    // succeeds and the second fails, leaving that record and its index entries untouched. The
    // default of 0 is never reached.
    if (++t_->deletes == t_->fail_delete_at) {
      return EngineStatus::Error(code::kIoError, "write failed (injected)");
    }
    const size_t i = recno - 1;
    for (auto& ft : t_->fulltext) {
      // Full-text entries are removed using the record's text before the record is marked deleted.
      ft->RemoveRecord(recno, TextOf(t_->records[i][static_cast<size_t>(Column(ft->Column()))]));
    }
    t_->deleted[i] = true;
    return EngineStatus::Ok();
  }

  EngineStatus Append(const std::vector<Value>& values, uint32_t* recno) override {
    t_->records.push_back(values);
    t_->deleted.push_back(false);
    *recno = static_cast<uint32_t>(t_->records.size());
    for (auto& ft : t_->fulltext) {
      ft->AddRecord(*recno, TextOf(values[static_cast<size_t>(Column(ft->Column()))]));
    }
    return EngineStatus::Ok();
  }

  EngineStatus CreateOrder(const std::string& name, const std::string& expression,
                           uint32_t options) override {
    std::unique_ptr<expr::KeyExpression> parsed;
    // The expression is parsed first, so a bad one returns its error without touching the orders.
    EngineStatus s = expr::KeyExpression::Parse(expression, t_->fields, target_->collation_, &parsed);
    if (!s.ok()) return s;
    for (MemoryOrder& o : t_->orders) {
      // Creating a known name again replaces its definition and counts one more build. A new name
      // starts at one build.
      if (Upper(o.name) == Upper(name)) {
        o.expression = expression;
        o.options = options;
        ++o.builds;
        return EngineStatus::Ok();
      }
    }
    t_->orders.push_back(MemoryOrder{name, expression, options, 1});
    return EngineStatus::Ok();
  }

  EngineStatus CreateFullTextIndex(const FullTextDefinition& d) override {
    // The index is filled from the live records before it replaces a same-named index or is
    // appended. fulltext and fulltext_names grow and shrink together.
    auto index = std::make_unique<fulltext::FullTextIndex>(
        d.column, d.options, fulltext::NoiseWords(d.options, d.noise_words), target_->collation_);
    const size_t col = static_cast<size_t>(Column(d.column));
    for (size_t i = 0; i < t_->records.size(); ++i) {
      if (!t_->deleted[i]) index->AddRecord(static_cast<uint32_t>(i + 1), TextOf(t_->records[i][col]));
    }
    for (size_t k = 0; k < t_->fulltext_names.size(); ++k) {
      if (Upper(t_->fulltext_names[k]) == Upper(d.name)) {
        t_->fulltext[k] = std::move(index);
        return EngineStatus::Ok();
      }
    }
    t_->fulltext.push_back(std::move(index));
    t_->fulltext_names.push_back(d.name);
    return EngineStatus::Ok();
  }

  EngineStatus DropOrder(const std::string& name, bool* found) override {
    *found = false;
    // Ordinary orders are searched first, so if a full-text index shares the name, only the order
    // is dropped. An unknown name still returns Ok, with *found false.
    for (size_t k = 0; k < t_->orders.size(); ++k) {
      if (Upper(t_->orders[k].name) == Upper(name)) {
        t_->orders.erase(t_->orders.begin() + static_cast<long>(k));
        *found = true;
        return EngineStatus::Ok();
      }
    }
    for (size_t k = 0; k < t_->fulltext_names.size(); ++k) {
      if (Upper(t_->fulltext_names[k]) == Upper(name)) {
        t_->fulltext.erase(t_->fulltext.begin() + static_cast<long>(k));
        t_->fulltext_names.erase(t_->fulltext_names.begin() + static_cast<long>(k));
        *found = true;
        return EngineStatus::Ok();
      }
    }
    return EngineStatus::Ok();
  }

  EngineStatus FullTextSearch(const std::string& column, const std::string& words,
                              bool* has_index, std::vector<uint32_t>* recnos) override {
    *has_index = false;
    // The first full-text index on the column answers. With none, *has_index stays false and
    // *recnos is left as it was.
    for (const auto& ft : t_->fulltext) {
      if (Upper(ft->Column()) == Upper(column)) {
        *has_index = true;
        *recnos = ft->Search(words);
        return EngineStatus::Ok();
      }
    }
    return EngineStatus::Ok();
  }

 private:
  int Column(const std::string& name) const {
    for (size_t i = 0; i < t_->fields.size(); ++i) {
      if (Upper(t_->fields[i].name) == Upper(name)) return static_cast<int>(i);
    }
    // -1 when no field has that name.
    return -1;
  }

  MemoryTarget* target_;
  MemoryTable* t_;
};

MemoryTarget::MemoryTarget() : collation_(collation::Collation::Binary()) {}

// "items" and "Items.adt" both become "ITEMS.ADT". Any dot counts as an extension, so "a.b" gets
// no ".ADT".
std::string MemoryTarget::Key(const std::string& name) {
  std::string k = Upper(name);
  if (k.find('.') == std::string::npos) k += ".ADT";
  return k;
}

MemoryTable* MemoryTarget::Find(const std::string& name) {
  auto it = tables_.find(Key(name));
  return it == tables_.end() ? nullptr : &it->second;
}

MemoryTable& MemoryTarget::Add(const std::string& name, std::vector<FieldDef> fields) {
  // operator[] creates the table or reuses an existing one. On reuse, only its fields are
  // replaced, and its records, orders and indexes stay.
  MemoryTable& t = tables_[Key(name)];
  t.fields = std::move(fields);
  return t;
}

std::vector<std::string> MemoryTarget::VerifyFullText(const std::string& name) {
  std::vector<std::string> problems;
  MemoryTable* t = Find(name);
  // An unknown table is reported as a single problem line.
  if (t == nullptr) return {"no table " + name};
  for (const auto& ft : t->fulltext) {
    size_t col = 0;
    while (Upper(t->fields[col].name) != Upper(ft->Column())) ++col;
    ft->Verify(
        [&](const std::function<void(uint32_t, const std::string&)>& each) {
          for (size_t i = 0; i < t->records.size(); ++i) {
            if (!t->deleted[i]) each(static_cast<uint32_t>(i + 1), TextOf(t->records[i][col]));
          }
        },
        &problems);
  }
  return problems;
}

EngineStatus MemoryTarget::OpenTable(const std::string& name, TableUse use, bool* not_found,
                                     std::unique_ptr<TableAccess>* out) {
  *not_found = false;
  MemoryTable* t = Find(name);
  // A missing table is not an error status; the caller sees *not_found and decides.
  if (t == nullptr) {
    *not_found = true;
    return EngineStatus::Ok();
  }
  // A held table is refused whatever use is asked for.
  if (t->held_exclusively) {
    (void)use;
    return EngineStatus::Error(code::kTableInUse, "table " + name + " is in use by another user");
  }
  *out = std::make_unique<MemoryAccess>(this, t);
  return EngineStatus::Ok();
}

EngineStatus MemoryTarget::CreateTable(const std::string& name, const std::vector<FieldDef>& fields,
                                       bool* exists) {
  *exists = Find(name) != nullptr;
  if (!*exists) Add(name, fields);
  return EngineStatus::Ok();
}

std::string ShowValue(const Value& v) {
  switch (v.kind) {
    case Value::Kind::kNull: return "NULL";
    case Value::Kind::kText: return v.text;
    case Value::Kind::kLogical: return v.logical ? "TRUE" : "FALSE";
    case Value::Kind::kNumber: {
      char buf[64];
      // %.15g drops trailing zeros: 12.5 shows as "12.5", 3 as "3".
      std::snprintf(buf, sizeof buf, "%.15g", v.number);
      return buf;
    }
    case Value::Kind::kDate: {
      if (v.julian == 0) return "";
      // civil from Julian day number
      long z = static_cast<long>(v.julian) - 2440588 + 719468;
      long era = (z >= 0 ? z : z - 146096) / 146097;
      long doe = z - era * 146097;
      long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
      long y = yoe + era * 400;
      long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
      long mp = (5 * doy + 2) / 153;
      long d = doy - (153 * mp + 2) / 5 + 1;
      long m = mp + (mp < 10 ? 3 : -9);
      char buf[48];
      // Months are counted from March, so January and February belong to the following year; (m <=
      // 2) adds it.
      std::snprintf(buf, sizeof buf, "%04ld-%02ld-%02ld", y + (m <= 2), m, d);
      return buf;
    }
  }
  return "";
}

}  // namespace inxbld::dbengine::sql::testing
