/*
 * Checks the client side of the account protocol, from the byte layout of its records up to the
 * events it reports. The AccountRecords tests turn records into fixed-size blocks and back. The
 * AccountClientTest fixture joins a TAccountClient to a FakeLink and a TMsgCodec: requests are
 * read out of link.sent, and answers go in through DataReceived. The client works on the fixture's
 * own codec, so a session key it receives changes that codec too. The FrameReader tests at the end
 * cover the splitting of text into "#...!" frames.
 */
#include "base/ansi_text.h"
#include "base/format_error.h"
#include "format/account/account_client.h"
#include "format/account/account_records.h"
#include "format/account/frame_reader.h"
#include "format/account/protocol_values.h"
#include "test_bytes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelp {
namespace {

using namespace protocol;
using test::ToHex;

// The socket as the account client sees it.
struct FakeLink : IAccountLink {
    bool active = true;
    std::vector<std::string> sent;
    bool Active() const override { return active; }
    // Copies the text, since a string_view does not own it, and records it even while active is
    // false, so a client that sent without asking Active() would show up in sent.
    void SendText(std::string_view text) override { sent.emplace_back(text); }
};

// Fields not set here, such as Key, keep their defaults; the test of an event that carries a key
// therefore looks at its fields one by one.
TAccountEvent Event(TAccountEventKind kind, std::int32_t number = 0, std::string account = {}) {
    TAccountEvent event;
    event.Kind = kind;
    event.Number = number;
    event.Account = std::move(account);
    return event;
}

// An answer as a login server frames it: no counter digit.
std::string Answer(const TMsgCodec& codec, std::uint16_t ident, std::int32_t number = 0,
                   std::uint16_t arg1 = 0, std::uint16_t arg2 = 0) {
    // The header takes 22 characters and no body follows, so an answer is 24 long. A client frame
    // has its counter digit after the "#", which moves the header to position 2.
    return "#" + codec.EncodeHeader(BuildHeader(ident, number, arg1, arg2, 0, 0)) + "!";
}

// Each field takes one length byte plus its capacity. LoginId with room for 10 bytes puts the
// password at 11, and the last field at 107 has 40 bytes and ends the record at 148. A changed
// capacity moves every later field.
TEST(AccountRecords, FieldsSitAtTheirOffsetsAsShortStrings) {
    const TUserEntryInfo entry{"id", "pw", "name", "ssno", "phone", "quiz", "answer", "mail"};
    const auto bytes = entry.ToBytes();
    EXPECT_EQ(bytes.size(), 148u);
    struct Where {
        std::size_t offset;
        const char* hex;
    };
    // The expected hex begins with the length byte: "026964" is length 2, then "id". Half the
    // number of hex digits is the number of bytes to compare, here 3.
    for (const Where w : {Where{0, "026964"},
                          {11, "027077"},
                          {22, "046e616d65"},
                          {43, "0473736e6f"},
                          {58, "0570686f6e65"},
                          {73, "047175697a"},
                          {94, "06616e73776572"},
                          {107, "046d61696c"}})
        EXPECT_EQ(ToHex(ByteView(bytes).subspan(w.offset, std::string(w.hex).size() / 2)), w.hex)
            << w.offset;
    EXPECT_EQ(TUserEntryInfo::FromBytes(bytes), entry);

    const TUserEntryAddInfo add{"q2", "a2", "1999/09/09", "13800000000", "10001", "memo"};
    const auto addBytes = add.ToBytes();
    EXPECT_EQ(addBytes.size(), 101u);
    for (const Where w : {Where{0, "027132"},
                          {21, "026132"},
                          {34, "0a313939392f30392f3039"},
                          {45, "0b3133383030303030303030"},
                          {59, "053130303031"},
                          {80, "046d656d6f"}})
        EXPECT_EQ(ToHex(ByteView(addBytes).subspan(w.offset, std::string(w.hex).size() / 2)), w.hex)
            << w.offset;
    EXPECT_EQ(TUserEntryAddInfo::FromBytes(addBytes), add);
    // One byte less than the 101 of a whole record is refused rather than read as an empty tail.
    EXPECT_THROW(TUserEntryAddInfo::FromBytes(ByteView(addBytes).first(100)), FormatError);
}

// Capacity counts GBK bytes, two for each Chinese character here. "a张三李四王" takes 11, and a plain
// cut at 10 would leave half of the last character, so that character goes as a whole and 9 bytes
// remain.
TEST(AccountRecords, TextsAreCutToCapacityWithoutSplittingACharacter) {
    struct Case {
        const char* loginId;
        const char* sent;
    };
    // LoginId holds 10 bytes of GBK
    for (const Case c : {Case{"abcdefghijkl", "abcdefghij"},
                         {"张三李四王五", "张三李四王"},
                         {"a张三李四王", "a张三李四"},
                         {"张三", "张三"}}) {
        TUserEntryInfo entry;
        entry.LoginId = c.loginId;
        const auto bytes = entry.ToBytes();
        EXPECT_EQ(TUserEntryInfo::FromBytes(bytes).LoginId, c.sent) << c.loginId;
        // After a text of 10 bytes this index is 11, the length byte of the password, which is
        // zero because the password is empty in this entry.
        EXPECT_EQ(bytes[1 + bytes[0]], 0) << c.loginId; // zero after the text
    }
}

TEST(AccountRecords, FillUserEntriesSendsTheIdentityCardDefault) {
    TNewAccountInput input;
    input.Account = "player1";
    input.Password = " pass ";
    input.Birthday = "2000-12-30";
    input.QQ = "12345";
    input.Mobile = "13900000000";
    // IdentityCard is still unset here, and that is what brings in the default number; Phone and
    // Memo2 get no such default and stay empty.
    const TNewAccountRecords empty = FillUserEntries(input);
    EXPECT_EQ(empty.Entry.SSNo, "222043-2008025");
    EXPECT_EQ(empty.Entry.Password, " pass "); // as typed
    EXPECT_EQ(empty.AddInfo.Memo1, "12345");
    EXPECT_EQ(empty.AddInfo.MobilePhone, "13900000000");
    EXPECT_EQ(empty.AddInfo.Birthday, "2000-12-30");
    EXPECT_EQ(empty.Entry.Phone, "");
    EXPECT_EQ(empty.AddInfo.Memo2, "");

    input.IdentityCard = "110101199001011234";
    // All 18 characters are kept although SSNo has room for 14 bytes in the record: filling does
    // not cut, ToBytes does.
    EXPECT_EQ(FillUserEntries(input).Entry.SSNo, "110101199001011234");
}

class AccountClientTest : public ::testing::Test {
protected:
    // The order of these members matters: client is built from link and codec, so both must be
    // declared before it.
    FakeLink link;
    TMsgCodec codec{1234};
    TAccountClient client{link, codec};

    std::vector<TAccountEvent> Receive(std::string_view text) { return client.DataReceived(text); }
};

TEST_F(AccountClientTest, RegistrationFrameCarriesBothRecords) {
    TUserEntryInfo entry;
    entry.LoginId = "张三李四王五";
    entry.Password = "secret";
    entry.SSNo = std::string(kDefaultSSNo);
    TUserEntryAddInfo add;
    add.Quiz2 = "问题二";
    ASSERT_TRUE(client.SendNewAccount(entry, add));
    // The client remembers the name as cut for the record, not as typed.
    EXPECT_EQ(client.NewAccount(), "张三李四王");

    ASSERT_EQ(link.sent.size(), 1u);
    const std::string& frame = link.sent[0];
    // "#" and digit, header, two records, "!". At six bits a character 148 bytes (1184 bits) need
    // 198 characters and 101 bytes (808 bits) need 135. The records are encoded separately;
    // joined, their 249 bytes would take 332 characters instead of 333.
    ASSERT_EQ(frame.size(), 2 + 22 + 198 + 135 + 1);
    EXPECT_EQ(frame.substr(0, 2), "#0");
    EXPECT_EQ(frame.back(), '!');
    const auto header = codec.DecodeHeader(frame.substr(2));
    ASSERT_TRUE(header);
    EXPECT_EQ(header->Ident, kIdentNewAccount);
    EXPECT_EQ(header->Number, 0);
    EXPECT_TRUE(codec.CheckHeader(*header, kAccountCheckParam));

    std::array<std::uint8_t, 148> entryBytes;
    std::array<std::uint8_t, 101> addBytes;
    // The first record starts after digit and header at 2 + 22 = 24, the second at 24 + 198 = 222.
    ASSERT_TRUE(codec.DecodeRecord(frame.substr(24, 198), entryBytes));
    ASSERT_TRUE(codec.DecodeRecord(frame.substr(222, 135), addBytes));
    EXPECT_EQ(TUserEntryInfo::FromBytes(entryBytes).LoginId, "张三李四王");
    EXPECT_EQ(TUserEntryInfo::FromBytes(entryBytes).SSNo, "222043-2008025");
    EXPECT_EQ(TUserEntryAddInfo::FromBytes(addBytes), add);
}

TEST_F(AccountClientTest, PasswordChangeSendsTabSeparatedText) {
    // The spaces around the passwords belong to them and have to arrive untrimmed.
    ASSERT_TRUE(client.SendChangePassWord("张三", " old", "new "));
    const std::string& frame = link.sent.at(0);
    const auto header = codec.DecodeHeader(frame.substr(2));
    ASSERT_TRUE(header);
    EXPECT_EQ(header->Ident, kIdentChangePassword);
    EXPECT_TRUE(codec.CheckHeader(*header, kAccountCheckParam));
    // Leaves out the 24 characters before the body and the closing "!", 25 in all.
    const std::string body = frame.substr(24, frame.size() - 25);
    EXPECT_EQ(AsChars(codec.Decode6(body, 1000)), ToAnsi("张三\t old\tnew "));
}

// Both send methods share one counter. Twelve frames give 0 to 9 and then 1 and 2, because 0 marks
// only the first frame and 9 is followed by 1.
TEST_F(AccountClientTest, CounterRunsZeroThenOneToNineAcrossReconnections) {
    std::string digits;
    for (int i = 0; i < 6; ++i)
        client.SendChangePassWord("a", "b", "c");
    link.active = false; // disconnected: nothing goes out and the counter stays
    EXPECT_FALSE(client.SendChangePassWord("a", "b", "c"));
    EXPECT_FALSE(client.SendNewAccount({}, {}));
    link.active = true;
    for (int i = 0; i < 6; ++i)
        client.SendNewAccount({}, {});
    for (const std::string& frame : link.sent)
        digits += frame[1];
    EXPECT_EQ(digits, "012345678912");
    // Refused although the link is active again, and sent still holds just the twelve frames.
    EXPECT_FALSE(client.SendGetBackPassWord("a", "b", "c", "d", "e", "f", "g"));
    EXPECT_EQ(link.sent.size(), 12u);
}

// A registration refusal carries no account name on the wire; the client adds the one from the
// preceding SendNewAccount, so that call has to come first.
TEST_F(AccountClientTest, AnswersBecomeTypedEvents) {
    TUserEntryInfo entry;
    entry.LoginId = "taken";
    client.SendNewAccount(entry, {});
    const auto events = Receive(Answer(codec, kIdentAccountRegistered) +
                                Answer(codec, kIdentRegisterRefused, kReasonAccountTaken) +
                                Answer(codec, kIdentPasswordChanged) +
                                Answer(codec, kIdentPasswordRefused, kReasonWrongPassword) +
                                Answer(codec, kIdentRegisterRefused, 77));
    // The reason 77 reaches the caller unchanged in Number, next to the two reasons that have
    // named constants.
    const std::vector<TAccountEvent> expected{
        Event(TAccountEventKind::Registered),
        Event(TAccountEventKind::RegisterRefused, 0, "taken"),
        Event(TAccountEventKind::PasswordChanged),
        Event(TAccountEventKind::PasswordRefused, -1),
        Event(TAccountEventKind::RegisterRefused, 77, "taken"),
    };
    EXPECT_EQ(events, expected);
}

TEST_F(AccountClientTest, IgnoresWhatIsNotAnAnswer) {
    const std::string header504 = codec.EncodeHeader(BuildHeader(504, 0, 0, 0, 0, 0));
    const std::string spaced = header504.substr(0, 5) + " " + header504.substr(6);
    // In order: a frame starting with "+", a header cut to 21 characters, a header with a space
    // inside, two identifiers that yield no event, and an empty frame.
    EXPECT_TRUE(Receive("#+GOOD!#" + header504.substr(0, 21) + "!#" + spaced + "!" +
                        Answer(codec, 2002) + Answer(codec, 10005) + "#!")
                    .empty());
    // The same header is passed over behind a "+" but gives its event in the next check, where
    // extra text after the full header does no harm.
    EXPECT_EQ(Receive("#+" + header504 + "!").size(), 0u);
    EXPECT_EQ(Receive("#" + header504 + "body!").size(), 1u);
}

// The new key is the XOR of the two arguments: 0x1111 ^ 0x5353 = 0x4242. Both frames arrive in one
// read, so the client has to switch keys between them; decoding the whole read with the old key
// would lose the second answer.
TEST_F(AccountClientTest, NewSessionKeyAppliesToTheFramesAfterIt) {
    const TMsgCodec next(0x4242);
    const auto events = Receive(Answer(codec, kIdentNewSessionKey, 0, 0x1111, 0x1111 ^ 0x4242) +
                                Answer(next, kIdentPasswordChanged));
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].Kind, TAccountEventKind::SessionKey);
    EXPECT_EQ(events[0].Key, 0x4242);
    EXPECT_EQ(events[1].Kind, TAccountEventKind::PasswordChanged);
    EXPECT_EQ(codec.CodecKey(), 0x4242);
}

TEST_F(AccountClientTest, ReadsCutAnywhereGiveTheSameEventsOnce) {
    // junk, a frame, "!" without "#", a second frame
    const std::string stream = "xx" + Answer(codec, kIdentAccountRegistered) + "noise!" +
                               Answer(codec, kIdentPasswordRefused, 0);
    const std::vector<TAccountEvent> expected{Event(TAccountEventKind::Registered),
                                              Event(TAccountEventKind::PasswordRefused, 0)};
    // The first and last cut make one of the two reads empty; the others fall inside markers,
    // headers and junk. A fresh client for each cut keeps one round's leftovers out of the next.
    for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
        FakeLink otherLink;
        TAccountClient other(otherLink, codec);
        auto events = other.DataReceived(stream.substr(0, cut));
        const auto rest = other.DataReceived(stream.substr(cut));
        events.insert(events.end(), rest.begin(), rest.end());
        EXPECT_EQ(events, expected) << "cut at " << cut;
        EXPECT_EQ(other.Reader().Pending(), "") << "cut at " << cut;
    }
}

TEST_F(AccountClientTest, ANewConnectionForgetsTheHalfFrameOfTheOldOne) {
    const std::string answer = Answer(codec, kIdentPasswordChanged);
    // Ten characters are the "#" and nine of the header's 22, so there is no event yet and the
    // piece stays buffered.
    EXPECT_TRUE(Receive(answer.substr(0, 10)).empty());
    // without the reset the new connection's answer would end the stale frame and be lost
    client.NewConnection();
    EXPECT_EQ(client.Reader().Pending(), "");
    EXPECT_EQ(Receive(answer),
              std::vector<TAccountEvent>{Event(TAccountEventKind::PasswordChanged)});
}

TEST(FrameReader, KeepsPartialFramesAndDropsJunk) {
    TFrameReader reader;
    EXPECT_TRUE(reader.Append("junk#ab").empty());
    EXPECT_EQ(reader.Pending(), "junk#ab"); // judged when a "!" comes
    // The "!" joins "ab" from the first read with "c" from this one, and only now is "junk" before
    // the "#" dropped.
    EXPECT_EQ(reader.Append("c!#d"), (std::vector<std::string>{"abc"}));
    EXPECT_EQ(reader.Pending(), "#d");
    // a lone "!" waits: there is nothing to judge yet
    TFrameReader lone;
    EXPECT_TRUE(lone.Append("!").empty());
    EXPECT_EQ(lone.Append("#x!"), (std::vector<std::string>{"x"}));
    // "!" with no "#" anywhere drops everything buffered, then the reader carries on
    TFrameReader noHash;
    EXPECT_TRUE(noHash.Append("no frame here!").empty());
    EXPECT_EQ(noHash.Pending(), "");
    EXPECT_EQ(noHash.Append("#y!"), (std::vector<std::string>{"y"}));
}

TEST(FrameReader, APeerThatNeverEndsAFrameCannotGrowTheBuffer) {
    TFrameReader reader(1000);
    const std::string flood(400, 'A');
    // 1 + 400 + 400 + 199 makes exactly 1000 characters, which the limit still allows; the single
    // "A" that follows is one too many and empties the buffer.
    EXPECT_TRUE(reader.Append("#" + flood + flood + std::string(199, 'A')).empty());
    EXPECT_FALSE(reader.Overflowed());
    EXPECT_EQ(reader.Pending().size(), 1000u);
    EXPECT_TRUE(reader.Append("A").empty());
    EXPECT_TRUE(reader.Overflowed());
    EXPECT_EQ(reader.Pending(), "");
    // the rest of the oversized frame has no "#" and goes at its "!"; the next frame is read
    EXPECT_EQ(reader.Append(flood + "!#next!"), (std::vector<std::string>{"next"}));
    // The flag does not stick: a later Append that stays within the limit clears it.
    EXPECT_FALSE(reader.Overflowed());
    EXPECT_EQ(TFrameReader::kDefaultLimit, 65536u);
}

} // namespace
} // namespace kelp
