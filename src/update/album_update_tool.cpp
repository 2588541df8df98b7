#include "update/album_update_tool.h"

#include "base/format_error.h"
#include "base/text_compare.h"
#include "net/http_session.h"
#include "update/album_picture.h"

#include <algorithm>
#include <fstream>

namespace fs = std::filesystem;

namespace kelp {

namespace {

struct TPicture {
    std::string Name;
    std::string Source;
};

// Ignores ASCII case, so "B2" comes after "a1", and a name comes before a longer one that begins
// with it.
bool NameBefore(const TPicture& A, const TPicture& B) {
    return std::lexicographical_compare(
        A.Name.begin(), A.Name.end(), B.Name.begin(), B.Name.end(),
        [](char AX, char AY) { return AsciiLower(AX) < AsciiLower(AY); });
}

} // namespace

TAlbumItem::TAlbumItem(std::string AUrl)
    : FUrl(std::move(AUrl))
    , FFileName(MakeTempFile()) {}

TAlbumItem::~TAlbumItem() {
    std::error_code ec;
    // The error code form does not throw on a failed removal, which would end the program from
    // within a destructor.
    fs::remove(FFileName, ec);
}

TAlbumUpdateTool::~TAlbumUpdateTool() = default;

void TAlbumUpdateTool::Prepare() {
    FItems.clear();
    const std::optional<std::string> page = FetchPage(UpdateItem().Url());
    if (!page)
        return;
    std::size_t from = 0;
    const std::optional<std::string> sign = TextAfter(*page, "picSign: '", "'", from);
    if (!sign || sign->empty()) {
        Failed("the album page gives no sign");
        return;
    }
    const std::optional<std::string> detail =
        FetchPage(ServiceHost(Settings().AlbumHost) + "/picture/detail/" + UrlEncoded(*sign));
    if (!detail)
        return;
    std::size_t names = 0;
    std::vector<TPicture> pictures;
    for (from = 0;;) {
        std::optional<std::string> name = TextAfter(*detail, R"("picture_name":")", "\"", from);
        if (!name)
            break;
        ++names;
        std::optional<std::string> source = TextAfter(*detail, R"("img_src_ac":")", "\"", from);
        if (!source)
            break;
        pictures.push_back({std::move(*name), WithoutAll(std::move(*source), "\\")});
    }
    if (pictures.size() > Settings().MaxAlbumPictures) {
        Failed("the album lists " + std::to_string(pictures.size()) + " pictures, more than " +
               std::to_string(Settings().MaxAlbumPictures));
        return;
    }
    if (names != pictures.size()) {
        Failed("the album lists " + std::to_string(names) + " names and " +
               std::to_string(pictures.size()) + " pictures");
        return;
    }
    // in the order of their names; a name listed twice takes the first picture of that name
    std::stable_sort(pictures.begin(), pictures.end(), NameBefore);
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        const bool same = i > 0 && SameText(pictures[i].Name, pictures[i - 1].Name);
        if (same)
            pictures[i].Source = pictures[i - 1].Source;
        FItems.push_back(std::make_unique<TAlbumItem>(pictures[i].Source));
    }
}

bool TAlbumUpdateTool::DoDownload() {
    if (FItems.empty())
        return Failed(LastError().empty() ? "the album has no pictures" : LastError());
    try {
        if (OnBegin)
            OnBegin(UpdateItem());
        FPosition = 0;
        net::HttpSession session;
        // the pictures of an item share one bound, not one each
        std::int64_t budget = Settings().MaxFileSize;
        for (const std::unique_ptr<TAlbumItem>& item : FItems) {
            TTempWriter picture(item->FileName(), budget);
            const net::HttpResponse response = session.GetToSink(
                item->Url(), [&picture](std::string_view ABytes) { picture.Write(ABytes); },
                FileOptions({}));
            picture.Finish();
            budget -= picture.Written();
            if (response.status < 200 || response.status >= 300) {
                const std::string why =
                    "GET " + item->Url() + ": status " + std::to_string(response.status);
                return PassingStatus(response.status) ? Interrupted(why) : Failed(why);
            }
            ++FPosition;
            Progress(Size(), FPosition);
        }
        if (OnEnd)
            OnEnd(UpdateItem());
        TTempWriter writer(TempFileName(), Settings().MaxFileSize);
        for (const std::unique_ptr<TAlbumItem>& item : FItems) {
            std::ifstream in(item->FileName(), std::ios::binary);
            ReadAlbumPayload(in, [&writer](std::string_view ABytes) { writer.Write(ABytes); });
            // each picture goes once read, so the folder never holds the item twice over
            in.close();
            std::error_code ec;
            fs::remove(item->FileName(), ec);
        }
        Finished(writer);
        if (!FileISOk())
            return Failed("the album's pictures carry nothing");
        return true;
    } catch (const net::HttpError& e) {
        return Interrupted(e.what());
    } catch (const std::exception& e) {
        return Failed(e.what());
    }
}

} // namespace kelp
