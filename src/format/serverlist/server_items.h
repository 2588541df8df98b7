#pragma once

// The items of the server-list document's three collections.

#include "format/serverlist/collection.h"
#include "format/serverlist/server_types.h"

#include <cstdint>
#include <string>

namespace kelp {

// One login server. Usable only with a Host and a Port above 0.
class TServerItem : public TuCollectionItem {
public:
    std::string_view ClassName() const override { return "TServerItem"; }
    std::span<const PropertyInfo> StoredProperties() const override;

    int Port() const { return FPort; }
    void SetPort(int Value) { FPort = Value; }
    // A dotted IPv4 address or a host name.
    const std::string& Host() const { return FHost; }
    void SetHost(std::string_view Value) { FHost = Value; }
    // The game server's own name, handed to the game client.
    const std::string& ServerName() const { return FServerName; }
    void SetServerName(std::string_view Value) { FServerName = Value; }
    // The text of the tree node the server is listed under.
    const std::string& GroupName() const { return FGroupName; }
    void SetGroupName(std::string_view Value) { FGroupName = Value; }
    // Decimal text: the message codec's key once the server is chosen; empty keeps the key.
    const std::string& Key() const { return FKey; }
    void SetKey(std::string_view Value) { FKey = Value; }
    const std::string& DisplayName() const { return FDisplayName; }
    void SetDisplayName(std::string_view Value) { FDisplayName = Value; }
    // The server's icon in the launcher's tree, beside the base item's editor icon (which
    // TuCollectionItem::ImageIndex still reaches).
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int Value) { FImageIndex = Value; }
    // Runtime only: set when the player chooses the server.
    bool Active() const { return FActive; }
    void SetActive(bool Value) { FActive = Value; }

private:
    int FPort = 0;
    std::string FHost;
    std::string FServerName;
    std::string FGroupName;
    std::string FKey;
    std::string FDisplayName;
    int FImageIndex = -1;
    bool FActive = true;
};

// One file the launcher keeps up to date.
class TUpdateItem : public TuCollectionItem {
public:
    std::string_view ClassName() const override { return "TUpdateItem"; }
    std::span<const PropertyInfo> StoredProperties() const override;

    const std::string& Url() const { return FUrl; }
    void SetUrl(std::string_view Value) { FUrl = Value; }
    // MD5 of the correct file, 32 hexadecimal digits; empty never replaces an existing file.
    const std::string& Code() const { return FCode; }
    void SetCode(std::string_view Value) { FCode = Value; }
    // The download is a RAR archive unpacked into the target folder.
    bool Zip() const { return FZip; }
    void SetZip(bool Value) { FZip = Value; }
    const std::string& FileName() const { return FFileName; }
    void SetFileName(std::string_view Value) { FFileName = Value; }
    // Relative to the game folder; "$" at the front makes it relative to ResFolder.
    const std::string& Path() const { return FPath; }
    void SetPath(std::string_view Value) { FPath = Value; }
    TupDownKind DownKind() const { return FDownKind; }
    void SetDownKind(TupDownKind Value) { FDownKind = Value; }
    TutDownType DownType() const { return FDownType; }
    void SetDownType(TutDownType Value) { FDownType = Value; }

private:
    std::string FUrl;
    std::string FCode;
    bool FZip = false;
    std::string FFileName;
    std::string FPath;
    TupDownKind FDownKind = TupDownKind::dkHttp;
    TutDownType FDownType = TutDownType::dtSystem;
};

// A game resource file and its password.
class TSecurityFile : public TuCollectionItem {
public:
    std::string_view ClassName() const override { return "TSecurityFile"; }
    std::span<const PropertyInfo> StoredProperties() const override;

    const std::string& FileName() const { return FFileName; }
    void SetFileName(std::string_view Value) { FFileName = Value; }
    const std::string& Password() const { return FPassword; }
    void SetPassword(std::string_view Value) { FPassword = Value; }

private:
    std::string FFileName;
    std::string FPassword;
};

} // namespace kelp
