#pragma once

// The account half of Login's login-server connection: the frames of the two account requests
// and the answers they get. The socket and the dialogs stay with the controller, which hands
// the socket over as an IAccountLink and acts on the events. One thread only (the GUI thread).

#include "format/account/account_records.h"
#include "format/account/frame_reader.h"
#include "format/account/msg_codec.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kelp {

// What the account client needs of the login-server socket.
class IAccountLink {
public:
    virtual ~IAccountLink() = default;
    virtual bool Active() const = 0;
    // Writes the 8-bit text unchanged.
    virtual void SendText(std::string_view text) = 0;
};

enum class TAccountEventKind {
    Registered,      // 504
    RegisterRefused, // 505, reason in Number
    PasswordChanged, // 506
    PasswordRefused, // 507, reason in Number
    SessionKey,      // 536, the codec already uses Key
};

struct TAccountEvent {
    TAccountEventKind Kind{};
    std::int32_t Number = 0;
    std::uint16_t Key = 0;
    // RegisterRefused: the account name the last registration asked for, as sent.
    std::string Account;

    bool operator==(const TAccountEvent&) const = default;
};

class TAccountClient {
public:
    explicit TAccountClient(IAccountLink& link, TMsgCodec& codec = ProcessCodec());

    // Each returns whether a frame went out; while the link is not active nothing is sent.
    bool SendNewAccount(const TUserEntryInfo& entry, const TUserEntryAddInfo& addInfo);
    bool SendChangePassWord(std::string_view ID, std::string_view OldPass,
                            std::string_view NewPass);
    // The protocol has no retrieval request, so this sends nothing and the dialog gets no answer.
    bool SendGetBackPassWord(std::string_view ID, std::string_view NewPass,
                             std::string_view Birthday, std::string_view A2, std::string_view Q2,
                             std::string_view A1, std::string_view Q1);

    // Text as the socket read it; the events of the answers it completes, in order.
    std::vector<TAccountEvent> DataReceived(std::string_view text);
    // A new connection starts framing afresh: a frame the old one left half-read would
    // otherwise swallow the first answer of the new one. Counter and key stay.
    void NewConnection() { FReader.Clear(); }

    // The digit of the next frame: 0 for the first of the run, then 1 to 9 over and over.
    std::uint8_t Code() const { return FCode; }
    const std::string& NewAccount() const { return FNewAccount; }
    const TFrameReader& Reader() const { return FReader; }

private:
    bool SendMessage(std::string_view messageText);
    bool Dispatch(std::string_view content, TAccountEvent& event);

    IAccountLink& FLink;
    TMsgCodec& FCodec;
    std::uint8_t FCode = 0;
    std::string FNewAccount;
    TFrameReader FReader;
};

} // namespace kelp
