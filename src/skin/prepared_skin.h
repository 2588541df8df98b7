#pragma once

// A skin document read ahead of the form it goes into: deciphered, inflated, parsed, and its
// pictures decoded. None of that touches a widget or needs an application object, so it may
// run beside the GUI thread; applying it (LoadSkin) is the GUI thread's part.

#include "base/bytes.h"
#include "format/stream/component_stream.h"
#include "skin/picture.h"

#include <exception>
#include <optional>
#include <unordered_map>
#include <variant>

namespace kelp::skin {

struct PropInfo;

// A plain PNG file decoded without Qt; it becomes a Picture when taken.
struct PlainPicture {
    Bytes file;
    PlainPngImage image;
};

class PreparedSkin {
public:
    // Deciphers, inflates and parses. Never raises: a document that cannot be opened, or a
    // stream that breaks off, is kept and raised when the skin is applied, after what was read.
    static PreparedSkin Read(ByteView document);

    // Which pictures DecodePictures takes on. Plain PNG files are decoded without Qt, on any
    // thread at any time, and become images only when taken. Every other file goes through
    // Qt's image plugins: Qt takes the first thread that uses it for its main thread, so before
    // the application object exists that is only for the thread that will make it.
    enum class Files { PlainOnly, All };

    // Decodes the pictures the stored components carry that are not decoded yet, on up to
    // threads threads (the caller's among them), the largest files first.
    void DecodePictures(unsigned threads = DecodingThreads(), Files files = Files::All);
    static unsigned DecodingThreads();

    PreparedSkin(PreparedSkin&&) = default;
    PreparedSkin& operator=(PreparedSkin&&) = default;
    // The decoded pictures are found by the address of the stored value they came from, and a
    // copy would have its values elsewhere.
    PreparedSkin(const PreparedSkin&) = delete;
    PreparedSkin& operator=(const PreparedSkin&) = delete;

    StreamObject& Stored() { return stored_; }
    // Raises why the document could not be opened; then there is nothing to apply.
    void ThrowIfUnopened() const;
    // Raises where the stream broke off; what came before is in Stored().
    void ThrowIfDamaged() const;

    // The picture decoded for a stored value through property, handed over once. Nothing when
    // there is none: not a picture, or one that would not decode (the property's setter then
    // raises as it always does).
    std::optional<Picture> TakePicture(const StreamValue& stored, const PropInfo& property);
    std::size_t PicturesDecoded() const { return pictures_.size(); }

private:
    PreparedSkin() = default;

    struct Decoded {
        const PropInfo* property;
        std::variant<Picture, PlainPicture> picture;
    };

    StreamObject stored_;
    std::exception_ptr unopened_;
    std::exception_ptr damage_;
    std::unordered_map<const StreamValue*, Decoded> pictures_;
};

// Read, then DecodePictures: what LoadSkin does with a document it is given as bytes.
PreparedSkin PrepareSkin(ByteView document, unsigned threads = PreparedSkin::DecodingThreads());

} // namespace kelp::skin
