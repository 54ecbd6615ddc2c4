// Index orders: listing, describing, creating, reindexing, verifying (full-text indexes too).
#include "dbengine/fulltext/fulltext_store.h"
#include "dbengine/local/api_impl.h"
#include "dbengine/local/api_support.h"

namespace inxbld::dbengine::api {
namespace {

// Resolves an index handle to its order description; the table object found along the way is
// dropped.
EngineStatus Order(LocalEngine& e, IxHandle index, index::OrderInfo* info) {
  TableObject* t;
  return e.GetIndex(index, &t, info);
}

}  // namespace

// count is in and out: on entry it is the capacity of indexes (taken as 0 when indexes is NULL),
// on return the table's number of orders. Handles are written up to the capacity, and
// kInsufficientBuffer follows when there are more orders, with count still set; 5 orders and a
// capacity of 3 give three handles, count 5 and the error.
IxResult Impl_AdsGetAllIndexes(IxHandle table, IxHandle* indexes, uint16_t* count) {
  return Call([&](LocalEngine& e) {
    TableObject* t;
    EngineStatus s = e.GetTable(table, &t);
    // Refresh runs before Orders() is read, and its failure is returned before count is checked
    // for NULL.
    if (s.ok()) s = t->table->Refresh();
    if (!s.ok()) return s;
    if (count == nullptr) return NullArgument("count");
    const size_t n = t->table->Orders().size();
    const size_t capacity = indexes == nullptr ? 0 : *count;
    for (size_t i = 0; i < n && i < capacity; ++i) {
      s = e.IndexHandle(table, i, &indexes[i]);
      if (!s.ok()) return s;
    }
    *count = uint16_t(n);
    if (n > capacity)
      return EngineStatus::Error(code::kInsufficientBuffer,
                                 "The array holds " + std::to_string(capacity) + " of " +
                                     std::to_string(n) + " index orders.");
    return EngineStatus::Ok();
  });
}

// Callers number orders from 1 and IndexHandle from 0, so order 1 names the first entry of
// Orders(); order 0 fails with kUnknownIndex.
IxResult Impl_AdsGetIndexHandleByOrder(IxHandle table, uint16_t order, IxHandle* index) {
  return Call([&](LocalEngine& e) {
    if (index == nullptr) return NullArgument("index");
    if (order < 1)
      return EngineStatus::Error(code::kUnknownIndex, "Index order numbers start at 1.");
    return e.IndexHandle(table, order - 1u, index);
  });
}

IxResult Impl_AdsGetIndexPageSize(IxHandle index, uint32_t* page_size) {
  return Call([&](LocalEngine& e) {
    index::OrderInfo o;
    EngineStatus s = Order(e, index, &o);
    return s.ok() ? Put(o.page_size, page_size, "page_size") : s;
  });
}

IxResult Impl_AdsGetIndexName(IxHandle index, char* name, uint16_t* length) {
  return Call([&](LocalEngine& e) {
    index::OrderInfo o;
    EngineStatus s = Order(e, index, &o);
    return s.ok() ? PutText(o.name, name, length) : s;
  });
}

IxResult Impl_AdsGetIndexExpr(IxHandle index, char* expression, uint16_t* length) {
  return Call([&](LocalEngine& e) {
    index::OrderInfo o;
    EngineStatus s = Order(e, index, &o);
    return s.ok() ? PutText(o.expression, expression, length) : s;
  });
}

IxResult Impl_AdsGetIndexOptions(IxHandle index, uint32_t* options) {
  return Call([&](LocalEngine& e) {
    index::OrderInfo o;
    EngineStatus s = Order(e, index, &o);
    return s.ok() ? Put(o.options, options, "options") : s;
  });
}

// The count is the key_count stored in the order's description.
IxResult Impl_AdsGetKeyCount(IxHandle index, uint16_t filter_option, uint32_t* count) {
  (void)filter_option;
  return Call([&](LocalEngine& e) {
    index::OrderInfo o;
    EngineStatus s = Order(e, index, &o);
    return s.ok() ? Put(o.key_count, count, "count") : s;
  });
}

// CreateOrder runs only after every argument check has passed: table handle, tag, expression, then
// the file, condition and while arguments, options and page size, in that order.
IxResult Impl_AdsCreateIndex90(IxHandle table, const char* file, const char* tag,
                               const char* expression, const char* condition,
                               const char* while_expr, uint32_t options, uint32_t page_size,
                               const char* collation, IxHandle* index) {
  (void)collation;
  return Call([&](LocalEngine& e) {
    TableObject* t;
    EngineStatus s = e.GetTable(table, &t);
    if (!s.ok()) return s;
    if (tag == nullptr || *tag == '\0') return NullArgument("tag");
    if (expression == nullptr) return NullArgument("expression");
    if (!Str(file).empty())
      return EngineStatus::Error(code::kInvalidArgument,
                                 "Orders go into the table's structural index file; no other "
                                 "index file can be named.");
    if (!Str(condition).empty() || !Str(while_expr).empty())
      return EngineStatus::Error(code::kInvalidArgument,
                                 "Conditional orders are not supported.");
    // Any bit outside the unique, compound and descending flags rejects the call, and the message
    // shows the whole options value in decimal.
    if (options & ~uint32_t(IX_INDEX_UNIQUE | IX_INDEX_COMPOUND | IX_INDEX_DESCENDING))
      return EngineStatus::Error(code::kInvalidArgument,
                                 "Unknown index options " + std::to_string(options) + ".");
    // A page size of 0 skips the check and goes to CreateOrder as it is.
    if (page_size != 0 && !index::IsValidPageSize(page_size))
      return EngineStatus::Error(code::kInvalidArgument,
                                 "Index page size " + std::to_string(page_size) +
                                     " is not one of 512, 1024, 2048, 4096, 8192.");
    s = t->table->CreateOrder(tag, expression, options, page_size);
    if (!s.ok()) return s;
    const int at = t->table->Index()->FindOrder(tag);
    // The order exists once CreateOrder succeeds, so a NULL index, or a tag that FindOrder does
    // not find, still reports success without a handle.
    if (index == nullptr || at < 0) return EngineStatus::Ok();
    return e.IndexHandle(table, size_t(at), index);
  });
}

// Each full-text index becomes one line of name, column and word count separated by tabs; no
// indexes give empty text, and PutText reports the needed size when list is too small.
IxResult Impl_IxGetFullTextIndexes(IxHandle table, char* list, uint32_t* length) {
  return Call([&](LocalEngine& e) {
    TableObject* t;
    EngineStatus s = e.GetTable(table, &t);
    std::vector<fulltext::NamedIndex> indexes;
    if (s.ok())
      s = fulltext::LoadStore(e.env(), t->table->File().Path(), t->table->options().collation,
                              &indexes);
    if (!s.ok()) return s;
    std::string text;
    for (const fulltext::NamedIndex& n : indexes)
      text += n.name + "\t" + n.index->Column() + "\t" + std::to_string(n.index->WordCount()) +
              "\n";
    return PutText(text, list, length);
  });
}

IxResult Impl_AdsReindex61(IxHandle table, uint32_t page_size) {
  return Call([&](LocalEngine& e) {
    TableObject* t;
    EngineStatus s = e.GetTable(table, &t);
    if (!s.ok()) return s;
    // As in Impl_AdsCreateIndex90, a page size of 0 passes unchecked to Reindex.
    if (page_size != 0 && !index::IsValidPageSize(page_size))
      return EngineStatus::Error(code::kInvalidArgument,
                                 "Index page size " + std::to_string(page_size) +
                                     " is not one of 512, 1024, 2048, 4096, 8192.");
    return t->table->Reindex(page_size);
  });
}

// The report holds one line per finding, each ended by a newline, and problems receives the number
// of findings.
IxResult Impl_IxVerifyTable(IxHandle table, char* report, uint32_t* length, uint32_t* problems) {
  return Call([&](LocalEngine& e) {
    TableObject* t;
    EngineStatus s = e.GetTable(table, &t);
    if (!s.ok()) return s;
    if (problems == nullptr) return NullArgument("problems");
    std::vector<std::string> found;
    s = t->table->Verify(&found);
    // The full-text check reads the table through a handle of its own: possible unless this
    // handle holds the table exclusively (dbtool verify opens it shared).
    // An encrypted table has no full-text indexes: statements cannot open it to make any.
    if (s.ok() && !(t->open_options & IX_OPEN_EXCLUSIVE) && !t->table->Encrypted())
      s = sql::VerifyFullText(e.env(), t->table->File().Path(), t->table->options().collation,
                              &found);
    if (!s.ok()) return s;
    *problems = uint32_t(found.size());
    std::string text;
    for (const std::string& line : found) text += line + "\n";
    return PutText(text, report, length);
  });
}

}  // namespace inxbld::dbengine::api
