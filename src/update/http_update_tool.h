#pragma once

// Update items fetched with a plain HTTP GET of their Url.

#include "update/update_tool.h"

#include <cstdint>
#include <string>

namespace kelp {

class THttpUpdateTool : public TUpdateTool {
public:
    explicit THttpUpdateTool(const TUpdateItem& AUpdateItem, TUpdateSettings ASettings = {});

    // The length the server announced for the last download; 0 while unknown.
    std::int64_t Size() const override { return AnnouncedSize(); }
    bool DoDownload() override { return FetchFile(FUrl); }

    // Where the download comes from: the item's Url unless a share page named another.
    const std::string& Url() const { return FUrl; }

protected:
    void SetUrl(std::string AUrl) { FUrl = std::move(AUrl); }

private:
    std::string FUrl;
};

} // namespace kelp
