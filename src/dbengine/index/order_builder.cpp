// IndexFile::Impl::Build: the bulk build behind CreateOrder and ReindexAll.
//
//   1. One scan of the records: every target's composites go into its own KeySorter. Full
//      sort buffers are sorted by a SortWorker thread while the scan goes on.
//   2. Per target: the sorted composites (merged from runs and buffers) are checked for
//      duplicates in unique orders and written bottom-up as a tree by a TreeBuilder.
// The sort budget is shared by the targets; the worker sorts inside the sorters' buffers and
// holds no memory of its own. Every file write happens on the calling thread.
#include <algorithm>
#include <cstring>

#include "dbengine/common/error_codes.h"
#include "dbengine/index/index_file_impl.h"
#include "dbengine/index/key_sorter.h"
#include "dbengine/index/sort_worker.h"
#include "dbengine/index/tree_builder.h"

namespace inxbld::dbengine::index {
namespace {

EngineStatus DuplicateKey(const OrderState& o, const std::string& path, const char* stored) {
  return EngineStatus::Error(code::kUniqueKeyViolation,
                             "Unique order \"" + o.dir.tag + "\" of index file " + path +
                                 " already holds the key \"" + DescribeStored(o, stored) + "\".");
}

}  // namespace

EngineStatus IndexFile::Impl::Build(std::vector<OrderState*>& targets, RecordSource& source,
                                    size_t budget, PageStore* store) {
  SortWorker worker(env);  // declared first: outlives the sorters that use it
  std::vector<std::unique_ptr<KeySorter>> sorters;
  const size_t share = std::max<size_t>(1, budget / std::max<size_t>(1, targets.size()));
  size_t longest = 0;
  for (size_t i = 0; i < targets.size(); ++i) {
    sorters.push_back(std::make_unique<KeySorter>(env, path + ".t" + std::to_string(i),
                                                  targets[i]->dir.key_length + 4, share,
                                                  &worker));
    longest = std::max<size_t>(longest, targets[i]->dir.key_length + 4);
  }
  // 1. The scan. Composites as MakeComposite forms them: the key (inverted for descending
  //    orders), then the big-endian record number.
  std::vector<char> composite(longest);
  expr::KeyExpression::Workspace workspace;
  EngineStatus s = source.ForEach([&](uint32_t recno, const RecordView& record) {
    for (size_t i = 0; i < targets.size(); ++i) {
      const OrderState& o = *targets[i];
      const uint32_t k = o.dir.key_length;
      char* c = composite.data();
      o.expr->Evaluate(record, c, workspace);
      if (o.descending())
        for (uint32_t j = 0; j < k; ++j) c[j] = char(255 - uint8_t(c[j]));
      PutBe32(c + k, recno);
      EngineStatus a = sorters[i]->Add(c);
      if (!a.ok()) return a;
    }
    return EngineStatus::Ok();
  });
  if (!s.ok()) return s;
  // 2. Per target: sorted composites into a tree written bottom-up.
  for (size_t i = 0; i < targets.size(); ++i) {
    OrderState& o = *targets[i];
    const uint32_t k = o.dir.key_length;
    TreeRef ref = o.Ref();
    TreeBuilder builder(file.get(), store, ref);
    std::vector<char> last(k);  // unique orders: the key before
    bool have_last = false;
    s = sorters[i]->Drain([&](const char* entry) {
      if (o.unique()) {
        if (have_last && std::memcmp(last.data(), entry, k) == 0)
          return DuplicateKey(o, path, entry);
        std::memcpy(last.data(), entry, k);
        have_last = true;
      }
      return builder.Add(entry);
    });
    if (s.ok()) s = builder.Finish(&ref);
    if (!s.ok()) return s;
    o.dir.root = ref.root;
    o.dir.height = ref.height;
    o.dir.key_count = static_cast<uint32_t>(sorters[i]->Count());
    sorters[i].reset();  // temporary files and buffers go now
  }
  return EngineStatus::Ok();
}

}  // namespace inxbld::dbengine::index
