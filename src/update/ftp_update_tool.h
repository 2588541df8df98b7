#pragma once

// Update items fetched from an FTP server: "ftp://[user:password@]host[:port]/path" in the
// item's Url, anonymous when no user is given.

#include "update/update_tool.h"

namespace kelp {

class TFtpUpdateTool : public TUpdateTool {
public:
    using TUpdateTool::TUpdateTool;

    // The size the server gave for the file; 0 while unknown.
    std::int64_t Size() const override { return AnnouncedSize(); }
    // The same checks as over HTTP; an address that is not ftp:// fails.
    bool DoDownload() override;
};

} // namespace kelp
