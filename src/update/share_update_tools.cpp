/*
 * Turns a cloud-disk share page into a download address and then downloads it as plain HTTP.
 * Prepare has to run before DoDownload: it cuts the address out of the page and hands it to Found,
 * which sets the flag DoDownload tests.
 */
#include "update/share_update_tools.h"

namespace kelp {

namespace {

constexpr std::string_view kDownloadFailed = "下载失败";

} // namespace

// Without an address this returns false without marking an interruption, so DownloadWithRetries
// does not try again. The reason Prepare recorded stays in LastError for the log.
bool TShareUpdateTool::DoDownload() {
    if (FURLChecked)
        return THttpUpdateTool::DoDownload();
    Print(UpdateItem().FileName() + std::string(kDownloadFailed));
    return false;
}

void TShareUpdateTool::Found(std::string AUrl) {
    SetUrl(std::move(AUrl));
    FURLChecked = true;
}

void TBAIDUStoreUpdateTool::Prepare() {
    const std::optional<std::string> page = FetchPage(UpdateItem().Url());
    if (!page)
        return;
    std::size_t from = 0;
    const std::optional<std::string> link = TextAfter(*page, R"(\"dlink\":\")", "\"", from);
    if (!link) {
        Failed("the share page names no download address");
        return;
    }
    std::string url = WithoutAll(*link, "\\\\");
    // the page escapes the closing quote too; its backslash is not part of the address
    if (url.ends_with('\\'))
        url.pop_back();
    // the item belongs to the document the window shows: the address stays with the tool
    Found(url);
}

void T360StoreUpdateTool::Prepare() {
    const std::optional<std::string> page = FetchPage(UpdateItem().Url());
    if (!page)
        return;
    std::size_t from = 0;
    const std::string surl = TextAfter(*page, "surl : '", "',", from).value_or("");
    // TextAfter moved the position past surl; starting over finds nid even when it stands earlier
    // in the page.
    from = 0;
    const std::string nid = TextAfter(*page, "nid : '", "',", from).value_or("");
    if (surl.empty() || nid.empty()) {
        Failed("the share page names no share or file");
        return;
    }
    const std::optional<std::string> answer =
        FetchPage(ServiceHost(Settings().Share360Host) +
                  "/share/downloadfile?nid=" + UrlEncoded(nid) + "&shorturl=" + UrlEncoded(surl));
    if (!answer)
        return;
    from = 0;
    // Removes the single backslashes that escape slashes in the answer, so a\/b becomes a/b.
    const std::string url =
        WithoutAll(TextAfter(*answer, R"(downloadurl":")", "\"", from).value_or(""), "\\");
    if (url.empty()) {
        Failed("the share service answers no download address");
        return;
    }
    Found(url);
}

} // namespace kelp
