// IndexFile::Verify: every order against the records. The expected composites of all orders
// are gathered in one scan and sorted; each order's tree is then walked in step with its
// sorted composites, so that missing, extra, misplaced and duplicate entries show up in one
// pass without holding the order in memory.
#include <cstring>

#include "dbengine/index/btree.h"
#include "dbengine/index/index_file_impl.h"
#include "dbengine/index/key_sorter.h"

namespace inxbld::dbengine::index {
namespace {

// Caps the problems listed for one order; the rest are only counted, and one summary line tells
// how many were left out (73 problems give 50 lines plus "23 more problems").
constexpr size_t kMaxProblemsPerOrder = 50;

}  // namespace

EngineStatus IndexFile::Verify(RecordSource& source, std::vector<std::string>* problems) {
  Impl& m = *impl_;
  problems->clear();
  if (m.orders.empty()) return EngineStatus::Ok();
  std::vector<std::unique_ptr<KeySorter>> sorters;
  // The default sort budget is split evenly among the orders, never below one byte; each sorter
  // holds entries of key_length + 4 bytes, the key followed by the record number.
  const size_t share = std::max<size_t>(1, kDefaultSortBudget / m.orders.size());
  for (size_t i = 0; i < m.orders.size(); ++i)
    sorters.push_back(std::make_unique<KeySorter>(m.env, m.path + ".v" + std::to_string(i),
                                                  m.orders[i].dir.key_length + 4, share));
  std::vector<char> composite;
  // One pass over the records feeds every order's sorter; the first failing Add is returned from
  // the callback, and a failed scan ends Verify.
  EngineStatus s = source.ForEach([&](uint32_t recno, const RecordView& record) {
    for (size_t i = 0; i < m.orders.size(); ++i) {
      composite.resize(m.orders[i].dir.key_length + 4);
      MakeComposite(m.orders[i], recno, record, composite.data());
      EngineStatus a = sorters[i]->Add(composite.data());
      if (!a.ok()) return a;
    }
    return EngineStatus::Ok();
  });
  if (!s.ok()) return s;

  PageStore store(m.file.get(), m.path, AlignUp(m.size));
  for (size_t i = 0; i < m.orders.size(); ++i) {
    const OrderState& o = m.orders[i];
    const uint32_t k = o.dir.key_length;
    const size_t n = k + 4;
    size_t reported = 0;
    auto report = [&](const std::string& what) {
      if (reported++ < kMaxProblemsPerOrder) problems->push_back("Order " + o.dir.tag + ": " + what);
    };
    auto entry_text = [&](const char* c) {
      return "record " + std::to_string(GetBe32(c + k)) + " with key \"" + DescribeStored(o, c) +
             "\"";
    };
    TreeWalker walker(&store, o.Ref());
    std::string prev;
    uint64_t seen = 0;
    // Once the walker fails, no further tree entries are read or compared, and the key count check
    // is skipped.
    bool broken = false;
    // Moves the walker on, checking order and uniqueness of what it passes.
    auto advance = [&](bool first) -> bool {
      EngineStatus w = first ? walker.First() : walker.Next();
      if (!w.ok()) {
        report(w.text());
        broken = true;
        return false;
      }
      if (walker.AtEnd()) return true;
      ++seen;
      const char* e = walker.Entry();
      // Only the first entry has nothing before it; prev never becomes empty again, since every
      // entry holds at least the four record-number bytes.
      if (!prev.empty()) {
        // Comparing all n bytes catches misordering, including two equal composites; unique orders
        // then compare only the k key bytes, so two records sharing a key count as a duplicate
        // even in correct order.
        if (std::memcmp(prev.data(), e, n) >= 0) report(entry_text(e) + " is out of order");
        else if (o.unique() && std::memcmp(prev.data(), e, k) == 0)
          report("duplicate key \"" + DescribeStored(o, e) + "\" (records " +
                 std::to_string(GetBe32(prev.data() + k)) + " and " +
                 std::to_string(GetBe32(e + k)) + ")");
      }
      prev.assign(e, n);
      return true;
    };
    // Puts the walker on the first entry before the expected composites are merged against it.
    advance(true);
    // A merge join: both sequences ascend by memcmp, so tree entries below the wanted composite
    // have no record, an equal one is consumed, and otherwise the composite is missing. Tree {A,C}
    // against wanted {B,C} reports A as extra, B as missing and matches C.
    s = sorters[i]->Drain([&](const char* want) {
      while (!broken && !walker.AtEnd() && std::memcmp(walker.Entry(), want, n) < 0) {
        report(entry_text(walker.Entry()) + " has no matching record");
        advance(false);
      }
      // Returning Ok lets the drain run through the remaining composites without further reports.
      if (broken) return EngineStatus::Ok();
      if (!walker.AtEnd() && std::memcmp(walker.Entry(), want, n) == 0) advance(false);
      else report(entry_text(want) + " is missing");
      return EngineStatus::Ok();
    });
    if (!s.ok()) return s;
    // Tree entries past the last expected composite have no record.
    while (!broken && !walker.AtEnd()) {
      report(entry_text(walker.Entry()) + " has no matching record");
      advance(false);
    }
    // seen counts every entry the walker passed, whether matched or not.
    if (!broken && seen != o.dir.key_count)
      report("holds " + std::to_string(seen) + " keys, its directory counts " +
             std::to_string(o.dir.key_count));
    if (reported > kMaxProblemsPerOrder)
      problems->push_back("Order " + o.dir.tag + ": " +
                          std::to_string(reported - kMaxProblemsPerOrder) + " more problems");
    // Frees this order's sort buffers and temporary files before the next order is walked.
    sorters[i].reset();
  }
  return EngineStatus::Ok();
}

}  // namespace inxbld::dbengine::index
