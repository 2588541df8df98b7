/*
 * Turns account requests into framed text for the link, and received text into typed events. A
 * request becomes a header and body encoded by FCodec, which SendMessage wraps with a start mark,
 * a digit and an end mark. Answers pass through FReader to Dispatch, which decodes the header
 * alone. Two things carry over between calls: the name stored by the last registration, which a
 * refusal reports, and the codec key, which a key message replaces for everything after it.
 */
#include "format/account/account_client.h"

#include "format/account/protocol_values.h"

namespace kelp {

using namespace protocol;

TAccountClient::TAccountClient(IAccountLink& link, TMsgCodec& codec)
    : FLink(link)
    , FCodec(codec) {}

bool TAccountClient::SendNewAccount(const TUserEntryInfo& entry, const TUserEntryAddInfo& addInfo) {
    const auto entryBytes = entry.ToBytes();
    // the name as the record carries it, cut to its field
    FNewAccount = TUserEntryInfo::FromBytes(entryBytes).LoginId;
    // Each part is encoded on its own, so positions and bit groups restart and the parts can be
    // cut apart by length: 22 characters of header, 198 for the 148-byte entry, 135 for the
    // 101-byte addition.
    const TMsgHeader header = BuildHeader(kIdentNewAccount, 0, 0, 0, 0, kAccountCheckParam);
    return SendMessage(FCodec.EncodeHeader(header) + FCodec.EncodeRecord(entryBytes) +
                       FCodec.EncodeRecord(addInfo.ToBytes()));
}

bool TAccountClient::SendChangePassWord(std::string_view ID, std::string_view OldPass,
                                        std::string_view NewPass) {
    const TMsgHeader header = BuildHeader(kIdentChangePassword, 0, 0, 0, 0, kAccountCheckParam);
    std::string text;
    text.append(ID).append("\t").append(OldPass).append("\t").append(NewPass);
    return SendMessage(FCodec.EncodeHeader(header) + FCodec.EncodeTextBody(text));
}

bool TAccountClient::SendGetBackPassWord(std::string_view, std::string_view, std::string_view,
                                         std::string_view, std::string_view, std::string_view,
                                         std::string_view) {
    return false;
}

bool TAccountClient::SendMessage(std::string_view messageText) {
    if (!FLink.Active())
        return false;
    // Encoded text uses only codes 60 to 123, so it never holds "#" or "!" and needs no escaping
    // inside the frame.
    std::string frame = "#";
    frame += static_cast<char>('0' + FCode);
    frame += messageText;
    frame += '!';
    FLink.SendText(frame);
    FCode = FCode >= 9 ? 1 : FCode + 1;
    return true;
}

std::vector<TAccountEvent> TAccountClient::DataReceived(std::string_view text) {
    std::vector<TAccountEvent> events;
    for (const std::string& content : FReader.Append(text)) {
        TAccountEvent event;
        if (Dispatch(content, event))
            events.push_back(std::move(event));
    }
    return events;
}

bool TAccountClient::Dispatch(std::string_view content, TAccountEvent& event) {
    if (content.starts_with('+') || content.size() < kEncodedHeaderSize)
        return false;
    const auto header = FCodec.DecodeHeader(content);
    if (!header)
        return false;
    switch (header->Ident) {
    case kIdentAccountRegistered:
        event.Kind = TAccountEventKind::Registered;
        return true;
    case kIdentRegisterRefused:
        event.Kind = TAccountEventKind::RegisterRefused;
        event.Number = header->Number;
        event.Account = FNewAccount;
        return true;
    case kIdentPasswordChanged:
        event.Kind = TAccountEventKind::PasswordChanged;
        return true;
    case kIdentPasswordRefused:
        event.Kind = TAccountEventKind::PasswordRefused;
        event.Number = header->Number;
        return true;
    case kIdentNewSessionKey:
        event.Kind = TAccountEventKind::SessionKey;
        // This message was itself decoded with the old key. Setting the new one here, before the
        // next frame of the same read is dispatched, lets that frame decode. Arg1 0x1234 and Arg2
        // 0x00FF give 0x12CB.
        event.Key = header->Arg1 ^ header->Arg2;
        FCodec.SetCodecKey(event.Key);
        return true;
    default:
        return false;
    }
}

} // namespace kelp
