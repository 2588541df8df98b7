#pragma once

// Update items fetched with a plain HTTP GET of their Url.

#include "update/update_tool.h"

#include <cstdint>
#include <string>

namespace kelp {

class THttpUpdateTool : public TUpdateTool {
public:
    explicit THttpUpdateTool(TUpdateItem& AUpdateItem, TUpdateSettings ASettings = {});

    // The length the server announced for the last download; 0 while unknown.
    std::int64_t Size() const override { return FAllSize; }
    // Fails on anything but a 2xx status, on a body shorter or longer than announced, and on an
    // empty body unless the item's Code is the digest of an empty file.
    bool DoDownload() override;

    // Where the download comes from: the item's Url unless a share page named another.
    const std::string& Url() const { return FUrl; }

protected:
    void SetUrl(std::string AUrl) { FUrl = std::move(AUrl); }

private:
    std::string FUrl;
    std::int64_t FAllSize = 0;
    std::int64_t FPosition = 0;
};

} // namespace kelp
