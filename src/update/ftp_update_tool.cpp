#include "update/ftp_update_tool.h"

#include "base/text_compare.h"

namespace kelp {

bool TFtpUpdateTool::DoDownload() {
    const std::string& url = UpdateItem().Url();
    if (!SameText(url.substr(0, 6), "ftp://"))
        return Failed(url + ": not an ftp:// address");
    return FetchFile(url, true);
}

} // namespace kelp
