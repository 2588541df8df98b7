/*
 * Copies the item's address, so a later SetUrl leaves the item unchanged.
 */
#include "update/http_update_tool.h"

namespace kelp {

THttpUpdateTool::THttpUpdateTool(const TUpdateItem& AUpdateItem, TUpdateSettings ASettings)
    : TUpdateTool(AUpdateItem, std::move(ASettings))
    , FUrl(AUpdateItem.Url()) {}

} // namespace kelp
