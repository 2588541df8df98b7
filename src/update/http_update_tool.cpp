#include "update/http_update_tool.h"

#include "net/http_session.h"

namespace kelp {

THttpUpdateTool::THttpUpdateTool(TUpdateItem& AUpdateItem, TUpdateSettings ASettings)
    : TUpdateTool(AUpdateItem, std::move(ASettings))
    , FUrl(AUpdateItem.Url()) {}

bool THttpUpdateTool::DoDownload() {
    FPosition = 0;
    try {
        TTempWriter writer(TempFileName(), Settings().MaxFileSize);
        const net::HttpOptions options =
            FileOptions([this](std::int64_t AReceived, std::int64_t ATotal) {
                if (ATotal > 0)
                    FAllSize = ATotal;
                if (AReceived == FPosition)
                    return;
                FPosition = AReceived;
                Progress(FAllSize, FPosition);
            });
        const net::HttpResponse response = net::HttpSession().GetToSink(
            FUrl, [&writer](std::string_view ABytes) { writer.Write(ABytes); }, options);
        if (response.status < 200 || response.status >= 300)
            return Failed("GET " + FUrl + ": status " + std::to_string(response.status));
        // libcurl already fails a body cut short; a longer one is never read past the length
        if (response.contentLength >= 0 && writer.Written() != response.contentLength)
            return Failed("GET " + FUrl + ": " + std::to_string(writer.Written()) + " of " +
                          std::to_string(response.contentLength) + " bytes");
        Finished(writer);
        if (!FileISOk())
            return Failed("GET " + FUrl + ": the answer is empty");
        return true;
    } catch (const std::exception& e) {
        return Failed(e.what());
    }
}

} // namespace kelp
