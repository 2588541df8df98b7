#include "skin/prepared_skin.h"

#include "base/format_error.h"
#include "format/stream/skin_document.h"
#include "skin/reflect.h"
#include "skin/skin_classes.h"
#include "skin/skin_stream.h"

#include <QThread>

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

namespace kelp::skin {
namespace {

struct Job {
    const StreamValue* stored;
    const PropInfo* property;
};

// The pictures of components the reader will create; the root's class is the form's own and
// only known when the skin is applied, and its pictures are decoded then.
void CollectPictures(const StreamObject& object, std::vector<Job>& jobs) {
    for (const StreamObject& child : object.children) {
        if (const ClassInfo* cls = classes::FindClass(child.className)) {
            for (const PropertyEntry& entry : child.properties) {
                if (entry.value.type != ValueType::vaBinary || entry.value.binary.empty())
                    continue;
                const PropInfo* p = StoredProperty(*cls, entry.name);
                if (p && p->picture.file && p->picture.assign)
                    jobs.push_back({&entry.value, p});
            }
        }
        CollectPictures(child, jobs);
    }
}

using AnyPicture = std::variant<Picture, PlainPicture>;

std::optional<AnyPicture> Decode(const Job& job, PreparedSkin::Files files) {
    try {
        Bytes file = job.property->picture.file(job.stored->binary);
        if (files == PreparedSkin::Files::All)
            return Picture::FromFile(std::move(file));
        if (std::optional<PlainPngImage> image = DecodePlainPng(file))
            return PlainPicture{std::move(file), std::move(*image)};
        return std::nullopt;
    } catch (...) {
        // the property's setter meets the same bytes on the GUI thread and reports them there
        return std::nullopt;
    }
}

} // namespace

PreparedSkin PreparedSkin::Read(ByteView document) {
    PreparedSkin skin;
    Bytes stream;
    try {
        stream = DecodeSkinDocument(document);
    } catch (...) {
        skin.unopened_ = std::current_exception();
        return skin;
    }
    try {
        ReadComponentStream(stream, skin.stored_);
    } catch (const FormatError&) {
        skin.damage_ = std::current_exception(); // what was read is applied, then reported
    } catch (...) {
        skin.stored_ = {};
        skin.unopened_ = std::current_exception();
    }
    return skin;
}

unsigned PreparedSkin::DecodingThreads() {
    return std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
}

void PreparedSkin::DecodePictures(unsigned threads, Files files) {
    // settles Qt's main thread before the helpers can, when no application object does
    if (files == Files::All)
        QThread::currentThread();
    std::vector<Job> jobs;
    CollectPictures(stored_, jobs);
    std::erase_if(jobs, [this](const Job& job) { return pictures_.contains(job.stored); });
    // the largest file takes longest to decode: started first, it does not end up last alone
    std::stable_sort(jobs.begin(), jobs.end(), [](const Job& a, const Job& b) {
        return a.stored->binary.size() > b.stored->binary.size();
    });
    std::vector<std::optional<AnyPicture>> decoded(jobs.size());
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t i = next++; i < jobs.size(); i = next++)
            decoded[i] = Decode(jobs[i], files);
    };
    {
        std::vector<std::jthread> helpers;
        const std::size_t wanted =
            jobs.empty() ? 0 : std::min<std::size_t>(std::max(threads, 1u) - 1, jobs.size() - 1);
        try {
            while (helpers.size() < wanted)
                helpers.emplace_back(work);
        } catch (const std::system_error&) {
            // no thread to be had: fewer hands do the same work
        }
        work();
    }
    for (std::size_t i = 0; i < jobs.size(); ++i)
        if (decoded[i])
            pictures_.insert_or_assign(jobs[i].stored,
                                       Decoded{jobs[i].property, std::move(*decoded[i])});
}

void PreparedSkin::ThrowIfUnopened() const {
    if (unopened_)
        std::rethrow_exception(unopened_);
}

void PreparedSkin::ThrowIfDamaged() const {
    if (damage_)
        std::rethrow_exception(damage_);
}

std::optional<Picture> PreparedSkin::TakePicture(const StreamValue& stored,
                                                 const PropInfo& property) {
    const auto found = pictures_.find(&stored);
    if (found == pictures_.end() || found->second.property != &property)
        return std::nullopt;
    AnyPicture taken = std::move(found->second.picture);
    pictures_.erase(found);
    if (auto* plain = std::get_if<PlainPicture>(&taken))
        return Picture::FromPlainImage(std::move(plain->file), std::move(plain->image));
    return std::move(std::get<Picture>(taken));
}

PreparedSkin PrepareSkin(ByteView document, unsigned threads) {
    PreparedSkin skin = PreparedSkin::Read(document);
    skin.DecodePictures(threads);
    return skin;
}

} // namespace kelp::skin
