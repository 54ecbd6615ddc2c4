// Index page sizes asked for by VeloraInx3.ini: applied before a table's indexes are created,
// checked on its first index afterwards.
#include "engine/build_index_dm.h"
#include "log/event_service.h"

namespace inxbld::engine {

// Reads the request again from the page-size file. A wrong size is only logged, and kNone returns
// false quietly; in both cases *page_size is left untouched. A valid size, at most 8192, fits the
// uint16_t cast. It is applied, the table is reindexed, and the size goes to *page_size for the
// later HandlePageSizeInx check.
bool TDatProgBuildIndex_DataModule::IsNeedNewPageSize(const std::string& table_name,
                                                      uint32_t* page_size) {
  const PageSizeRequest request = page_size_ini_->Read(table_name);
  if (request.kind == PageSizeRequest::Kind::kWrong) {
    log::HandleEvent(nullptr, "IsNeedNewPageSize" + table_name,
                     "wrong PageSize " + std::to_string(request.size), nullptr);
    return false;
  }
  if (request.kind != PageSizeRequest::Kind::kValid) return false;
  log::LogTimedText("  *IsNeedNewPageSize: " + table_name + " " + std::to_string(request.size));
  *page_size = static_cast<uint32_t>(request.size);
  main_tbl_.SetIndexPageSize(static_cast<uint16_t>(request.size));
  main_tbl_.ReindexWithPageSize();
  observer_->PageSizeAsked(*page_size);
  return true;
}

bool TDatProgBuildIndex_DataModule::HandlePageSizeInx(const std::string& table_name,
                                                      uint32_t page_size) {
  // The first index's page size must equal the size asked for; a mismatch is logged and shown, and
  // false is returned.
  const uint32_t current = main_tbl_.CurrentIndexPageSize();
  observer_->PageSizeChecked(current, current == page_size);
  if (current == page_size) return true;
  log::HandleEvent(nullptr, "HandlePageSizeInx " + table_name,
                   "Can not Set PageSize " + std::to_string(page_size), nullptr);
  ShowError("Table " + table_name + " has worng page size");
  return false;
}

}  // namespace inxbld::engine
