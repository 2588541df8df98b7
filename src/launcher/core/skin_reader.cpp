#include "launcher/core/skin_reader.h"

#include <QThread>

#include <stdexcept>

namespace kelp::launcher {
SkinReader::SkinReader(LauncherFile launcher) {
    // Qt takes the first thread that asks for its main thread: this one, never the reader
    QThread::currentThread();
    thread_ = std::thread([this, launcher = std::move(launcher)] { Run(launcher); });
}

SkinReader::~SkinReader() {
    Allow(Pictures::Skip);
    if (thread_.joinable())
        thread_.join();
}

void SkinReader::Run(const LauncherFile& launcher) {
    std::string readError;
    Bytes bytes;
    try {
        bytes = launcher.ReadSkin();
    } catch (const std::exception& e) {
        readError = e.what();
    }
    skin::PreparedSkin skin = skin::PreparedSkin::Read(bytes);
    bytes = {};
    try {
        skin.DecodePictures(skin::PreparedSkin::DecodingThreads(),
                            skin::PreparedSkin::Files::PlainOnly);
    } catch (const std::exception&) {
        // what was not decoded here is decoded later
    }
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return pictures_ != Pictures::Wait; });
    const bool decode = pictures_ == Pictures::Decode;
    lock.unlock();
    if (decode) {
        try {
            skin.DecodePictures();
        } catch (const std::exception&) {
            // what was not decoded here is decoded when the skin is applied
        }
    }
    // Take reads it after joining this thread
    result_.emplace(Result{std::move(readError), std::move(skin)});
}

void SkinReader::Allow(Pictures next) {
    {
        std::lock_guard lock(mutex_);
        if (pictures_ != Pictures::Wait)
            return;
        pictures_ = next;
    }
    changed_.notify_all();
}

void SkinReader::ApplicationReady() {
    Allow(Pictures::Decode);
}

SkinReader::Result SkinReader::Take() {
    Allow(Pictures::Decode);
    if (thread_.joinable())
        thread_.join();
    if (!result_)
        throw std::logic_error("the skin was taken already");
    Result result = std::move(*result_);
    result_.reset();
    return result;
}

} // namespace kelp::launcher
