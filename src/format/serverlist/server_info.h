#pragma once

// The server-list document: which login servers exist, which pages and links to show, which
// files to update, and the defaults of the game's settings. Login reloads one instance in place
// each time a document arrives; operators write documents with the encoder beside it.

#include "base/bytes.h"
#include "format/cipher/fixed_keys.h"
#include "format/serverlist/persistent.h"
#include "format/serverlist/server_collections.h"
#include "format/serverlist/server_types.h"
#include "format/serverlist/view_binding.h"

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>

namespace pugi {
class xml_document;
struct xml_parse_result;
} // namespace pugi

namespace kelp {

class TServerInfo : public TPersistent {
public:
    TServerInfo();
    ~TServerInfo() override;
    TServerInfo(const TServerInfo&) = delete;
    TServerInfo& operator=(const TServerInfo&) = delete;

    std::span<const PropertyInfo> StoredProperties() const override;

    // Empties the servers and update items and resets the game and page settings; the
    // protected files, ResFolder, the launcher's own version, the client settings and the
    // registration rules stay.
    void Clear();

    // A downloaded page or bare document text: the Base64 between the first and the last
    // "#ServerInfo#" marker of one line, or else the whole text. Text without a payload
    // changes nothing.
    void LoadFromString(std::string_view Source,
                        std::string_view Password = keys::kDocumentPassword);
    // The decoded binary payload, from the stream's start: deciphered and inflated before
    // anything is cleared, so a wrong password or damaged data raise a FormatError and leave
    // the model as it was.
    void LoadFromStream(std::istream& Stream, std::string_view Password = keys::kDocumentPassword);
    void LoadFromBytes(ByteView Payload, std::string_view Password = keys::kDocumentPassword);
    // The plain XML form. Malformed XML is refused before the model is cleared; a non-numeric
    // integer ends the load with a FormatError and keeps what was read before it.
    void LoadFromXml(std::string_view Xml);

    // Update items in all and by when they are fetched, disabled ones included.
    int FileCount() const;
    int SysFileCount() const;
    int BgFileCount() const;
    int DownIfNeedFileCount() const;

    // Runtime only.
    ITreeNode* Node() const { return FNode; }
    void SetNode(ITreeNode* Value) { FNode = Value; }

    // Page opened in the skin's embedded browser.
    const std::string& LoginURL() const { return FLoginURL; }
    void SetLoginURL(std::string_view Value) { FLoginURL = Value; }
    // Target of payment links; also handed to the game client.
    const std::string& PayURL() const { return FPayURL; }
    void SetPayURL(std::string_view Value) { FPayURL = Value; }
    // Target of home-page links; also handed to the game client.
    const std::string& HomeURL() const { return FHomeURL; }
    void SetHomeURL(std::string_view Value) { FHomeURL = Value; }
    // Target of contact links.
    const std::string& ContactURL() const { return FContactURL; }
    void SetContactURL(std::string_view Value) { FContactURL = Value; }
    // Micro-client mode: game resources are fetched on demand.
    bool EnabledMini() const { return FEnabledMini; }
    void SetEnabledMini(bool Value) { FEnabledMini = Value; }
    // Resource-site addresses for micro-client mode, one per line.
    const std::string& MiniURL() const { return FMiniURL; }
    void SetMiniURL(std::string_view Value) { FMiniURL = Value; }
    // Password handed to the resource service.
    const std::string& MiniPwd() const { return FMiniPwd; }
    void SetMiniPwd(std::string_view Value) { FMiniPwd = Value; }
    // Relative to the game folder; an empty value stores "Resource\\".
    const std::string& ResFolder() const { return FResFolder; }
    void SetResFolder(std::string_view Value);

    TServerList& ServerList() { return *FServerList; }
    const TServerList& ServerList() const { return *FServerList; }
    // The file updates.
    TUpdateItems& UpdateItems() { return *FUpdateItems; }
    const TUpdateItems& UpdateItems() const { return *FUpdateItems; }
    // Kept by Clear: a document without SecurityFiles leaves the list from before.
    TSecurityFiles& SecurityFiles() { return *FSecurityFiles; }
    const TSecurityFiles& SecurityFiles() const { return *FSecurityFiles; }
    // Default resolution for the game client; the player's settings win.
    TDisplaySize DisplaySize() const { return FDisplaySize; }
    void SetDisplaySize(TDisplaySize Value) { FDisplaySize = Value; }
    // Default 3D acceleration; the player's settings win.
    bool Do3D() const { return FDo3D; }
    void SetDo3D(bool Value) { FDo3D = Value; }
    // Default vertical synchronisation; the player's settings win.
    bool VBlank() const { return FVBlank; }
    void SetVBlank(bool Value) { FVBlank = Value; }
    // A desktop shortcut when the launcher runs from the game folder.
    bool CreateShortCut() const { return FCreateShortCut; }
    void SetCreateShortCut(bool Value) { FCreateShortCut = Value; }
    // Default window mode; the player's settings win.
    bool FullScreen() const { return FFullScreen; }
    void SetFullScreen(bool Value) { FFullScreen = Value; }
    // Stored and kept for the operators' tools; Login has no use for them.
    bool ClassicsUI() const { return FClassicsUI; }
    void SetClassicsUI(bool Value) { FClassicsUI = Value; }
    // Source of the launcher's newer version.
    const std::string& LoginVerURL() const { return FLoginVerURL; }
    void SetLoginVerURL(std::string_view Value) { FLoginVerURL = Value; }
    // File name of the newer version.
    const std::string& LoginVerFile() const { return FLoginVerFile; }
    void SetLoginVerFile(std::string_view Value) { FLoginVerFile = Value; }
    // MD5 of the newer version, 32 hexadecimal digits.
    const std::string& LoginVerMD5() const { return FLoginVerMD5; }
    void SetLoginVerMD5(std::string_view Value) { FLoginVerMD5 = Value; }
    // Where the newer version is downloaded from.
    TupDownKind LoginVerKind() const { return FLoginVerKind; }
    void SetLoginVerKind(TupDownKind Value) { FLoginVerKind = Value; }
    // The newer version comes as an archive.
    bool LoginVerZip() const { return FLoginVerZip; }
    void SetLoginVerZip(bool Value) { FLoginVerZip = Value; }
    // Stored and kept for the operators' tools; Login has no use for them.
    bool AutoClientType() const { return FAutoClientType; }
    void SetAutoClientType(bool Value) { FAutoClientType = Value; }
    std::uint8_t ClientType() const { return FClientType; }
    void SetClientType(std::uint8_t Value) { FClientType = Value; }
    // Most game clients running at once.
    std::uint8_t MaxClient() const { return FMaxClient; }
    void SetMaxClient(std::uint8_t Value) { FMaxClient = Value; }
    std::uint8_t AssistantKind() const { return FAssistantKind; }
    void SetAssistantKind(std::uint8_t Value) { FAssistantKind = Value; }
    // The game client in the game folder; empty means the built-in name.
    const std::string& ClientFileName() const { return FClientFileName; }
    void SetClientFileName(std::string_view Value) { FClientFileName = Value; }
    // Rules for the account-registration dialog: which fields it shows and requires.
    bool IDLetterNum() const { return FIDLetterNum; }
    void SetIDLetterNum(bool Value) { FIDLetterNum = Value; }
    bool IDFirstLetter() const { return FIDFirstLetter; }
    void SetIDFirstLetter(bool Value) { FIDFirstLetter = Value; }
    bool IDShowName() const { return FIDShowName; }
    void SetIDShowName(bool Value) { FIDShowName = Value; }
    bool IDNameReq() const { return FIDNameReq; }
    void SetIDNameReq(bool Value) { FIDNameReq = Value; }
    bool IDShowBirth() const { return FIDShowBirth; }
    void SetIDShowBirth(bool Value) { FIDShowBirth = Value; }
    bool IDBirthReq() const { return FIDBirthReq; }
    void SetIDBirthReq(bool Value) { FIDBirthReq = Value; }
    bool IDShowQS() const { return FIDShowQS; }
    void SetIDShowQS(bool Value) { FIDShowQS = Value; }
    bool IDQSReq() const { return FIDQSReq; }
    void SetIDQSReq(bool Value) { FIDQSReq = Value; }
    bool IDShowMail() const { return FIDShowMail; }
    void SetIDShowMail(bool Value) { FIDShowMail = Value; }
    bool IDMailReq() const { return FIDMailReq; }
    void SetIDMailReq(bool Value) { FIDMailReq = Value; }
    bool IDShowQQ() const { return FIDShowQQ; }
    void SetIDShowQQ(bool Value) { FIDShowQQ = Value; }
    bool IDQQReq() const { return FIDQQReq; }
    void SetIDQQReq(bool Value) { FIDQQReq = Value; }
    bool IDShowID() const { return FIDShowID; }
    void SetIDShowID(bool Value) { FIDShowID = Value; }
    bool IDIDReq() const { return FIDIDReq; }
    void SetIDIDReq(bool Value) { FIDIDReq = Value; }
    bool IDShowMobile() const { return FIDShowMobile; }
    void SetIDShowMobile(bool Value) { FIDShowMobile = Value; }
    bool IDMobileReq() const { return FIDMobileReq; }
    void SetIDMobileReq(bool Value) { FIDMobileReq = Value; }

private:
    int CountOf(TutDownType type) const;
    // Clears and reads once the XML parsed; malformed XML changes nothing.
    void ReadParsed(const pugi::xml_document& document, const pugi::xml_parse_result& parsed);

    ITreeNode* FNode = nullptr;
    std::string FLoginURL;
    std::string FPayURL;
    std::string FHomeURL;
    std::string FContactURL;
    bool FEnabledMini = false;
    std::string FMiniURL;
    std::string FMiniPwd;
    std::string FResFolder;
    std::unique_ptr<TServerList> FServerList;
    std::unique_ptr<TUpdateItems> FUpdateItems;
    std::unique_ptr<TSecurityFiles> FSecurityFiles;
    TDisplaySize FDisplaySize = TDisplaySize::ds1024;
    bool FDo3D = true;
    bool FVBlank = true;
    bool FCreateShortCut = true;
    bool FFullScreen = false;
    bool FClassicsUI = true;
    std::string FLoginVerURL;
    std::string FLoginVerFile;
    std::string FLoginVerMD5;
    TupDownKind FLoginVerKind = TupDownKind::dkHttp;
    bool FLoginVerZip = false;
    bool FAutoClientType = true;
    std::uint8_t FClientType = 0;
    std::uint8_t FMaxClient = 3;
    std::uint8_t FAssistantKind = 0;
    std::string FClientFileName{"Client.dat"};
    bool FIDLetterNum = false;
    bool FIDFirstLetter = false;
    bool FIDShowName = true;
    bool FIDNameReq = false;
    bool FIDShowBirth = true;
    bool FIDBirthReq = false;
    bool FIDShowQS = true;
    bool FIDQSReq = false;
    bool FIDShowMail = true;
    bool FIDMailReq = false;
    bool FIDShowQQ = true;
    bool FIDQQReq = false;
    bool FIDShowID = true;
    bool FIDIDReq = false;
    bool FIDShowMobile = true;
    bool FIDMobileReq = false;
};

} // namespace kelp
