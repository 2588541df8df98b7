#pragma once

// Update items published as cloud-disk shares: the share page names the real download address,
// which is then fetched as over plain HTTP.

#include "update/http_update_tool.h"

#include <string>

namespace kelp {

// What both share kinds do once the page is read.
class TShareUpdateTool : public THttpUpdateTool {
public:
    using THttpUpdateTool::THttpUpdateTool;

    // Fails, telling the file name and "下载失败", when Prepare found no address.
    bool DoDownload() override;

protected:
    // The share's download address, found.
    void Found(std::string AUrl);

private:
    bool FURLChecked = false;
};

// Baidu cloud disk: the page carries the address after an escaped "dlink" key.
class TBAIDUStoreUpdateTool : public TShareUpdateTool {
public:
    using TShareUpdateTool::TShareUpdateTool;

    // Reads the share page for the address to fetch.
    void Prepare() override;
};

// 360 cloud disk: the page names the share (surl) and the file (nid), and the share service's
// download endpoint answers the address.
class T360StoreUpdateTool : public TShareUpdateTool {
public:
    using TShareUpdateTool::TShareUpdateTool;

    void Prepare() override;
};

} // namespace kelp
