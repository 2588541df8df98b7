/*
 * Loads a server-list document into one long-lived object and describes that object's stored
 * properties to the XML reader and writer. Text is reduced to its Base64 payload and a stream to
 * its bytes; both then go through LoadFromBytes, which deciphers, inflates and parses, while plain
 * XML enters at LoadFromXml. The two parsing paths meet in ReadParsed, the one place that clears
 * the model and refills it from the property table. Steps that can reject a whole document
 * therefore have to stay ahead of that call. The file counts are worked out from the update items
 * on request.
 */
#include "format/serverlist/server_info.h"

#include "base/format_error.h"
#include "base/read_stream.h"
#include "base/zlib_stream.h"
#include "format/cipher/base64.h"
#include "format/serverlist/object_xml.h"
#include "format/serverlist/server_list_text.h"

#include <istream>

namespace kelp {

using PK = PropertyKind;

// The collections exist from construction on because the property table dereferences these
// pointers without a null test.
TServerInfo::TServerInfo()
    : FServerList(std::make_unique<TServerList>(this))
    , FUpdateItems(std::make_unique<TUpdateItems>(this))
    , FSecurityFiles(std::make_unique<TSecurityFiles>(this)) {}

TServerInfo::~TServerInfo() = default;

// The names are the element names in stored documents, so renaming one cuts it off from existing
// files. A Boolean without a declared default is written whatever its value: FullScreen appears
// even when false, while CreateShortCut appears only when false. ClientFileName asks for an empty
// element because its initial value is "Client.dat", which would otherwise come back on reading
// into a new object. The 0 to 255 bounds match std::uint8_t, to which the setters' cast narrows;
// 256 would wrap to 0.
std::span<const PropertyInfo> TServerInfo::StoredProperties() const {
    using T = TServerInfo;
    // Storage order; writers leave out the declared defaults given here.
    static const PropertyInfo kProperties[] = {
        props::String<T, &T::LoginURL, &T::SetLoginURL>("LoginURL"),
        props::String<T, &T::PayURL, &T::SetPayURL>("PayURL"),
        props::String<T, &T::HomeURL, &T::SetHomeURL>("HomeURL"),
        props::String<T, &T::ContactURL, &T::SetContactURL>("ContactURL"),
        props::Boolean<T, &T::EnabledMini, &T::SetEnabledMini>("EnabledMini"),
        props::String<T, &T::MiniURL, &T::SetMiniURL>("MiniURL"),
        props::String<T, &T::MiniPwd, &T::SetMiniPwd>("MiniPwd"),
        props::String<T, &T::ResFolder, &T::SetResFolder>("ResFolder"),
        props::Collection<T, &T::FServerList>("ServerList"),
        props::Collection<T, &T::FUpdateItems>("UpdateItems"),
        props::Collection<T, &T::FSecurityFiles>("SecurityFiles"),
        props::Enumeration<T, &T::DisplaySize, &T::SetDisplaySize, TDisplaySize>(
            "DisplaySize", kDisplaySizeIdentifiers),
        props::Boolean<T, &T::Do3D, &T::SetDo3D>("Do3D"),
        props::Boolean<T, &T::VBlank, &T::SetVBlank>("VBlank"),
        props::Boolean<T, &T::CreateShortCut, &T::SetCreateShortCut>("CreateShortCut", true),
        props::Boolean<T, &T::FullScreen, &T::SetFullScreen>("FullScreen"),
        props::Boolean<T, &T::ClassicsUI, &T::SetClassicsUI>("ClassicsUI"),
        props::String<T, &T::LoginVerURL, &T::SetLoginVerURL>("LoginVerURL"),
        props::String<T, &T::LoginVerFile, &T::SetLoginVerFile>("LoginVerFile"),
        props::String<T, &T::LoginVerMD5, &T::SetLoginVerMD5>("LoginVerMD5"),
        props::Enumeration<T, &T::LoginVerKind, &T::SetLoginVerKind, TupDownKind>(
            "LoginVerKind", kUpDownKindIdentifiers),
        props::Boolean<T, &T::LoginVerZip, &T::SetLoginVerZip>("LoginVerZip"),
        props::Boolean<T, &T::AutoClientType, &T::SetAutoClientType>("AutoClientType"),
        props::Integer<T, &T::ClientType, &T::SetClientType, std::uint8_t>("ClientType", 0, 255),
        props::Integer<T, &T::MaxClient, &T::SetMaxClient, std::uint8_t>("MaxClient", 0, 255),
        props::Integer<T, &T::AssistantKind, &T::SetAssistantKind, std::uint8_t>("AssistantKind", 0,
                                                                                 255),
        props::String<T, &T::ClientFileName, &T::SetClientFileName>("ClientFileName", PK::String,
                                                                    true),
        props::Boolean<T, &T::IDLetterNum, &T::SetIDLetterNum>("IDLetterNum", false),
        props::Boolean<T, &T::IDFirstLetter, &T::SetIDFirstLetter>("IDFirstLetter", false),
        props::Boolean<T, &T::IDShowName, &T::SetIDShowName>("IDShowName", true),
        props::Boolean<T, &T::IDNameReq, &T::SetIDNameReq>("IDNameReq", false),
        props::Boolean<T, &T::IDShowBirth, &T::SetIDShowBirth>("IDShowBirth", true),
        props::Boolean<T, &T::IDBirthReq, &T::SetIDBirthReq>("IDBirthReq", false),
        props::Boolean<T, &T::IDShowQS, &T::SetIDShowQS>("IDShowQS", true),
        props::Boolean<T, &T::IDQSReq, &T::SetIDQSReq>("IDQSReq", false),
        props::Boolean<T, &T::IDShowMail, &T::SetIDShowMail>("IDShowMail", true),
        props::Boolean<T, &T::IDMailReq, &T::SetIDMailReq>("IDMailReq", false),
        props::Boolean<T, &T::IDShowQQ, &T::SetIDShowQQ>("IDShowQQ", true),
        props::Boolean<T, &T::IDQQReq, &T::SetIDQQReq>("IDQQReq", false),
        props::Boolean<T, &T::IDShowID, &T::SetIDShowID>("IDShowID", true),
        props::Boolean<T, &T::IDIDReq, &T::SetIDIDReq>("IDIDReq", false),
        props::Boolean<T, &T::IDShowMobile, &T::SetIDShowMobile>("IDShowMobile", true),
        props::Boolean<T, &T::IDMobileReq, &T::SetIDMobileReq>("IDMobileReq", false),
    };
    // The table is static, so the returned span stays valid after the call and is shared by all
    // instances.
    return kProperties;
}

// The property table names this setter, so an empty value arriving through setString becomes
// "Resource\\" just as one from a direct call does.
void TServerInfo::SetResFolder(std::string_view Value) {
    FResFolder = Value.empty() ? std::string_view("Resource\\") : Value;
}

// The values set here repeat the member initialisers in the class; change both together, or a
// reloaded object will start from other defaults than a new one.
void TServerInfo::Clear() {
    // The collections are emptied, not replaced, so references obtained from ServerList() and
    // UpdateItems() stay valid across reloads.
    FUpdateItems->Clear();
    FServerList->Clear();
    FLoginURL.clear();
    FPayURL.clear();
    FHomeURL.clear();
    FContactURL.clear();
    FEnabledMini = false;
    FMiniURL.clear();
    FMiniPwd.clear();
    FDisplaySize = TDisplaySize::ds1024;
    FDo3D = true;
    FVBlank = true;
    FFullScreen = false;
    FClassicsUI = true;
    FAssistantKind = 0;
}

void TServerInfo::LoadFromString(std::string_view Source, std::string_view Password) {
    const std::string payload = FindServerListPayload(Source);
    // This return raises nothing, so a caller cannot tell from the call alone that no document was
    // loaded.
    if (payload.empty())
        return;
    LoadFromBytes(DecodeBase64Groups(payload), Password);
}

void TServerInfo::LoadFromStream(std::istream& Stream, std::string_view Password) {
    // An earlier read to the end leaves eof and fail bits set, and with the fail bit tellg would
    // report -1 and the rewind would be skipped.
    Stream.clear();
    // A stream that cannot tell its position, such as a pipe, is read from where it stands.
    if (Stream.tellg() != std::streampos(-1))
        Stream.seekg(0);
    const Bytes payload = ReadRest(Stream);
    // Only bad() counts as an error, since reading to the end normally sets the eof bit and may
    // set the fail bit.
    if (Stream.bad())
        throw FormatError("could not read the server list");
    LoadFromBytes(payload, Password);
}

void TServerInfo::LoadFromBytes(ByteView Payload, std::string_view Password) {
    // Undoes the layers in reverse order of writing. The limit of 16 << 20, or 16,777,216 bytes,
    // goes to the inflater because a small payload can expand enormously.
    Bytes xml = ZlibDecompress(Decipher(Payload, Password), kMaxObjectXmlBytes);
    CheckObjectXmlSize(AsChars(xml), "the server list");
    // The inflated bytes are ours to spend: parse them in place rather than copy them.
    pugi::xml_document document;
    // In-place parsing writes into xml and leaves the nodes pointing at it, so xml must neither
    // move nor change until ReadParsed returns; declaring it before document also makes it outlive
    // the document.
    ReadParsed(document, document.load_buffer_inplace(xml.data(), xml.size(),
                                                      kObjectXmlParseOptions, pugi::encoding_utf8));
}

void TServerInfo::LoadFromXml(std::string_view Xml) {
    CheckObjectXmlSize(Xml, "the server list");
    pugi::xml_document document;
    // The caller's text is read-only, so this variant lets pugixml parse its own copy.
    ReadParsed(document, document.load_buffer(Xml.data(), Xml.size(), kObjectXmlParseOptions,
                                              pugi::encoding_utf8));
}

void TServerInfo::ReadParsed(const pugi::xml_document& document,
                             const pugi::xml_parse_result& parsed) {
    if (!parsed)
        throw FormatError(std::string("server list XML: ") + parsed.description() + " at offset " +
                          std::to_string(parsed.offset));
    const pugi::xml_node root = document.document_element();
    if (!root)
        throw FormatError("server list XML has no root element");
    // Both refusals come before this line. ReadObject leaves properties without an element alone,
    // so without clearing, a new document lacking PayURL would keep the address from the previous
    // one.
    Clear();
    ReadObject(root, *this);
}

int TServerInfo::FileCount() const {
    return FUpdateItems->Count();
}

int TServerInfo::SysFileCount() const {
    return CountOf(TutDownType::dtSystem);
}

int TServerInfo::BgFileCount() const {
    return CountOf(TutDownType::dtBackground);
}

int TServerInfo::DownIfNeedFileCount() const {
    return CountOf(TutDownType::dtDownIfNeed);
}

// Each comparison adds 0 or 1: for items of type system, background, system, asking for dtSystem
// gives 2. Nothing is cached, so edits to the list show at the next call, at the cost of a full
// walk each time.
int TServerInfo::CountOf(TutDownType type) const {
    int count = 0;
    for (int i = 0; i < FUpdateItems->Count(); ++i)
        count += FUpdateItems->GetItem(i).DownType() == type;
    return count;
}

} // namespace kelp
