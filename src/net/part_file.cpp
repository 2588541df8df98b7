#include "net/part_file.h"

#include "net/http_client.h"

#include <utility>

namespace kelp::net {

namespace {

// The session's callers know one error type for everything a download meets.
template <typename Step> decltype(auto) AsHttpError(Step&& step) {
    try {
        return std::forward<Step>(step)();
    } catch (const FileError& e) {
        throw HttpError(e.what());
    }
}

} // namespace

PartFile::PartFile(std::filesystem::path target)
    : file_(AsHttpError([&] { return ExclusiveFile(std::move(target)); })) {}

void PartFile::Write(std::string_view bytes) {
    AsHttpError([&] { file_.Write(AsBytes(bytes)); });
}

void PartFile::Commit() {
    AsHttpError([&] { file_.Commit(); });
}

} // namespace kelp::net
