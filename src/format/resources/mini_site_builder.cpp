#include "format/resources/mini_site_builder.h"

#include "base/exclusive_file.h"
#include "base/file_name.h"
#include "base/format_error.h"
#include "base/game_path.h"
#include "base/md5.h"
#include "base/read_stream.h"
#include "format/resources/image_library.h"
#include "format/resources/image_library_reader.h"
#include "format/resources/image_part_file.h"
#include "format/resources/mini_res_package.h"
#include "format/resources/mini_res_writer.h"
#include "format/resources/mini_site.h"

#include <fstream>
#include <set>
#include <string_view>

namespace fs = std::filesystem;

namespace kelp {
namespace {

// Files written whole under temporary names, put in place together once every one is written,
// in the order they were added: a failure while writing leaves every target as it was, and a
// reader sees each file either old or new, never in part.
class StagedFiles {
public:
    void Add(const fs::path& target, std::span<const ByteView> pieces) {
        if (!target.parent_path().empty())
            fs::create_directories(target.parent_path());
        // a folder where the file must go would stop the renames half-way; it stops the
        // writing instead
        std::error_code ec;
        if (fs::symlink_status(target, ec).type() == fs::file_type::directory)
            throw FileError("cannot replace " + target.string() + ": a folder is in the way",
                            std::make_error_code(std::errc::is_a_directory));
        ExclusiveFile file(target);
        file.Write(pieces);
        file.Close();
        files_.push_back(std::move(file));
    }
    void Add(const fs::path& target, ByteView data) {
        const ByteView pieces[] = {data};
        Add(target, pieces);
    }
    void CommitAll() {
        for (ExclusiveFile& file : files_)
            file.Commit();
        files_.clear();
    }

private:
    std::vector<ExclusiveFile> files_;
};

void RequireWholeIndex(const ImageLibraryReader& library, const std::string& name) {
    if (!library.IndexFits() || library.ImageCount() < 0 ||
        library.Entries().size() != static_cast<std::size_t>(library.ImageCount()))
        throw FormatError(name + ": the index does not hold every image of the library");
}

// A library that can be cut into parts: its index all there, no image missing.
void RequireComplete(const ImageLibraryReader& library, const std::string& name) {
    RequireWholeIndex(library, name);
    if (library.Counts().missing > 0)
        throw FormatError(name + ": " + std::to_string(library.Counts().missing) +
                          " images are missing; build from a complete library");
}

MiniSiteLibrary AddLibrary(const MiniSiteInput& input, const GamePathResolver& site,
                           std::int32_t imagesPerPart, const IvSource& iv,
                           std::vector<PackageImage>& images, StagedFiles& staged) {
    const ImageLibraryReader library(input.file);
    RequireComplete(library, input.name);
    MiniSiteLibrary out{input.name, library.Format(), library.ImageCount(), 0,
                        Md5HexOfFile(input.file)};
    const std::vector<std::int32_t> ends = EvenPartEnds(library.ImageCount(), imagesPerPart);
    std::int32_t first = 0;
    for (std::size_t p = 0; p < ends.size(); ++p) {
        std::vector<Bytes> records;
        for (std::int32_t i = first; i <= ends[p]; ++i)
            records.push_back(library.ReadRecord(i));
        const std::vector<ByteView> views(records.begin(), records.end());
        staged.Add(site.Resolve(SitePartPath(input.name, static_cast<std::int32_t>(p))),
                   EncodeImagePart(views));
        first = ends[p] + 1;
    }
    out.partCount = static_cast<std::int32_t>(ends.size());
    Bytes dataHeader;
    if (library.Format() == TWZLDATAFormat::wDATA) {
        // A new file has no index yet; the merge writes the real offset after the index.
        TPackDataHeader header = *library.DataHeader();
        header.IndexOffSet = 0;
        const auto sealed = TWMPackageImages::SealHeader(header, iv);
        dataHeader.assign(sealed.begin(), sealed.end());
    }
    images.push_back({input.name, EncodePartInfoBlob(library.Format(), out.md5, out.imageCount,
                                                     ends, dataHeader)});
    return out;
}

} // namespace

MiniSiteSummary BuildMiniSite(std::span<const MiniSiteInput> inputs, const fs::path& siteFolder,
                              std::string_view password, std::int32_t imagesPerPart,
                              const IvSource& iv) {
    if (imagesPerPart < 1)
        throw FormatError("a part holds at least one image");
    fs::create_directories(siteFolder);
    const GamePathResolver site(siteFolder);

    std::set<std::string> wzlKeys, fileKeys, imageKeys;
    for (const MiniSiteInput& input : inputs) {
        if (!fileKeys.insert(FileKey(input.name)).second)
            throw FormatError("\"" + input.name + "\" is given twice");
        if (AsciiUpperCase(ExtractFileExt(input.name)) == ".WZL")
            wzlKeys.insert(ImageKey(input.name));
    }

    // The parts and files first, MiniVer.db last: the package never names a part that is not
    // in place.
    StagedFiles staged;
    MiniSiteSummary summary;
    std::vector<PackageImage> images;
    std::vector<PackageFile> files;
    for (const MiniSiteInput& input : inputs) {
        const std::string extension = AsciiUpperCase(ExtractFileExt(input.name));
        if (extension == ".WZX" && wzlKeys.contains(ImageKey(input.name)))
            continue;
        if (extension == ".WZL" || extension == ".DATA") {
            if (!imageKeys.insert(ImageKey(input.name)).second)
                throw FormatError("two libraries are named \"" + ImageKey(input.name) +
                                  "\" apart from their extensions");
            summary.libraries.push_back(AddLibrary(input, site, imagesPerPart, iv, images, staged));
            continue;
        }
        const Bytes plain = ReadWholeFile(input.file);
        MiniSiteFile file{input.name, Md5Hex(plain), SiteFilePath(input.name)};
        staged.Add(site.Resolve(file.sitePath), EncodeZFile(plain));
        files.push_back({file.name, file.md5});
        summary.files.push_back(std::move(file));
    }
    const Bytes package = EncodeMiniResPackage(images, files, password, iv);
    staged.Add(site.Resolve(kPingPath), AsBytes("pong\n"));
    staged.Add(site.Resolve(kPackageFileName), package);
    staged.CommitAll();
    summary.packageSize = package.size();
    return summary;
}

void StripImageLibrary(const fs::path& library, const fs::path& target, const IvSource& iv) {
    const ImageLibraryReader source(library);
    RequireWholeIndex(source, library.string());
    const Bytes missing(4 * static_cast<std::size_t>(source.ImageCount()), 0xFF);
    StagedFiles staged;
    if (source.Format() == TWZLDATAFormat::wDATA) {
        TPackDataHeader header = *source.DataHeader();
        header.IndexOffSet = static_cast<std::int32_t>(kDataHeaderSize);
        const auto sealed = TWMPackageImages::SealHeader(header, iv);
        const ByteView pieces[] = {sealed, missing};
        staged.Add(target, pieces);
        staged.CommitAll();
        return;
    }
    // The index first, as a merge makes them: a stripped index beside the old records loses
    // nothing, old entries beside a stripped .wzl would point at records it no longer holds.
    const std::string indexName = ChangeFileExt(
        target.filename().string(), ExtractFileExt(source.IndexPath().filename().string()));
    Bytes indexHeader(source.WzxHeader().begin(), source.WzxHeader().end());
    indexHeader.resize(kWzxHeaderSize, 0);
    const ByteView pieces[] = {indexHeader, missing};
    staged.Add(target.parent_path() / indexName, pieces);
    staged.Add(target, source.ReadAt(0, kWzlHeaderSize));
    staged.CommitAll();
}

} // namespace kelp
