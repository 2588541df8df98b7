#pragma once

// Update items published as pictures on an album: the album page gives its sign, the album
// service's detail page names every picture and its address, and the file is the payloads of
// the pictures in the order of their names (album_picture.h).

#include "update/update_tool.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace kelp {

// One picture of the album, downloaded into a temporary file of its own.
class TAlbumItem {
public:
    // Creates the temporary file; TUpdateError when it cannot.
    explicit TAlbumItem(std::string AUrl);
    // Deletes the temporary file.
    ~TAlbumItem();
    TAlbumItem(const TAlbumItem&) = delete;
    TAlbumItem& operator=(const TAlbumItem&) = delete;

    const std::string& Url() const { return FUrl; }
    const std::filesystem::path& FileName() const { return FFileName; }

private:
    std::string FUrl;
    std::filesystem::path FFileName;
};

class TAlbumUpdateTool : public TUpdateTool {
public:
    using TUpdateTool::TUpdateTool;
    ~TAlbumUpdateTool() override;

    // The number of pictures.
    std::int64_t Size() const override { return static_cast<std::int64_t>(FItems.size()); }
    // Reads the album page and the detail page; a page that cannot be read, or names and
    // pictures in different numbers, leaves no pictures.
    void Prepare() override;
    // Fetches every picture, then joins their payloads into TempFileName. Fails without
    // pictures, when a picture cannot be fetched or read, and when the payloads are empty.
    bool DoDownload() override;

    const std::vector<std::unique_ptr<TAlbumItem>>& Items() const { return FItems; }

private:
    std::vector<std::unique_ptr<TAlbumItem>> FItems;
    std::int64_t FPosition = 0;
};

} // namespace kelp
