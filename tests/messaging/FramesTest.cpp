#include "messaging/ZMTCompression.h"
#include "messaging/ZMTUtil.h"
#include "messaging/ZMT_Messagemanager.h"

#include "platform/RegistryStore.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace zmt;
using namespace std::string_literals;

namespace {

constexpr int32_t TcpId = 1;
constexpr int32_t UdpId = 2;
constexpr int32_t UdpPort = 8600;
const std::string Peer = "10.0.0.5";
constexpr int32_t PeerPort = 4000;

// A tag is the byte 0x10 followed by one byte saying which field or section comes next.
std::string Tag(char tagByte) { return std::string{'\x10', tagByte}; }

// Bytes that stress every escape of the frames: the control bytes, the escape itself, and what
// the escape removal also treats specially.
std::string AwkwardBytes() { return "\x01\x02\x03\x10\x10\x03\x10#\x10\x04\x05\0\xC9\xFF"s; }

// Deterministic pseudo-random bytes, so that a failing text can be reproduced.
std::string Noise(size_t length, uint32_t seed)
{
    // A linear congruential generator that relies on unsigned wrap-around. Bits 16 to 23 are taken
    // because the low bits of such a generator repeat quickly. Seed 1 becomes 1103527590, so the
    // first byte is 0xC6.
    std::string text(length, '\0');
    for (char& c : text) {
        seed = seed * 1103515245u + 12345u;
        c = static_cast<char>(seed >> 16);
    }
    return text;
}

class FramesTest : public ::testing::Test {
protected:
    FramesTest()
    {
        // Set explicitly, since the expected texts in this file are written with semicolons; the
        // test that varies the delimiter sets its own.
        m.SetMessageDelimiter(";");
        m.OnErrorlog = [this](TZMTDataDirection, const std::string&, int32_t, const std::string& msg) {
            errors.push_back(msg);
        };
        AddConnection(TcpId, TZMTConnectiontype::ctTCPClient, 8527);
    }

    TZMTConnectionInfo& AddConnection(int32_t id, TZMTConnectiontype type, int32_t port)
    {
        TZMTConnectionInfo& c = *m.Connections().Add();
        c.SetConnectionID(id);
        c.ConnectionType = type;
        c.NetworkPort = port;
        return c;
    }

    // Looked up anew on each call. The pointer is dereferenced unchecked, which relies on the
    // constructor having added this connection.
    TZMTConnectionInfo& Tcp() { return *m.Connections().ConnectionById(TcpId); }

    // The own node, with one peer entry per address and network id given.
    void RegisterOwnNode(const std::vector<std::pair<std::string, std::string>>& peers)
    {
        // The master id has to equal the id of the network added below, because that is how the
        // manager's own node is found. Peers keep the order given, and tests read them back by
        // index.
        m.MasterNetworkId = "OWN";
        TZMTNetworkInfo& own = *m.NetworkInfo().Add();
        own.Networkid = "OWN";
        for (const auto& [address, id] : peers) {
            TZMTApplicationDataInfo& entry = *own.ApplicationData.Add();
            entry.IpAddress = address;
            entry.NetworkID = id;
        }
    }

    static TZMTMessageStruc Message(const std::string& name, const std::string& data, int32_t global = 0,
                                    int32_t serial = 0, int32_t connection = TcpId)
    {
        TZMTMessageStruc msg;
        msg.ConnectionId = connection;
        msg.MessageName = name;
        msg.Data = data;
        msg.GlobalSerialnumber = global;
        msg.MessageSerialnumber = serial;
        return msg;
    }

    // Every field the tagged layouts carry.
    static TZMTMessageStruc FullRecord()
    {
        TZMTMessageStruc msg = Message("AB",
                                       "1;250;x\x01\x02\x03"
                                       "\xC9;",
                                       17, 9);
        msg.RemoteConnectionId = -1;
        msg.SenderNetworkId = "2201GE01";
        msg.ClientNetworkId = "BUYER7";
        msg.Priority = 4;
        msg.Address = "10.1.2.3";
        msg.Port = 8527;
        return msg;
    }

    std::string Build(const TZMTMessageStruc& msg)
    {
        std::string frame;
        m.BuildSendString(msg, frame);
        return frame;
    }

    // Parses into a fresh record, so a field still at its default was not filled by the reader.
    // Tests that need to see what happens to earlier content call ParseMessage themselves.
    TZMTMessageStruc Parse(const std::string& frame, int32_t connection = TcpId, const std::string& source = Peer)
    {
        TZMTMessageStruc msg;
        m.ParseMessage(connection, frame, source, PeerPort, msg);
        return msg;
    }

    // Has to come before the manager, which keeps working with the raw pointer for its whole life.
    std::unique_ptr<platform::RegistryStore> registry = platform::RegistryStore::InMemory();
    TZMTMessageManager m{registry.get()};
    std::vector<std::string> errors;
};

// ---- psOvuce ----

class OvuceTest : public FramesTest {
protected:
    OvuceTest() { m.SetProtocolstructure(TZMTProtocolstructure::psOvuce); }
};

TEST_F(OvuceTest, FrameOfATextByteForByte)
{
    std::string frame;
    m.AddControlChars("X;abc", frame);
    EXPECT_EQ(frame, "\x01X\x02"
                     "abc\x03\x9C");

    std::string text;
    m.DeleteControlChars(frame, text);
    EXPECT_EQ(text, "X;abc");

    EXPECT_EQ(TZMTMessageManager::Checksum("abc"), 0x9F);
    EXPECT_EQ(TZMTMessageManager::Checksum(""), 0xFF);
}

TEST_F(OvuceTest, EscapesTheFourControlBytesOnly)
{
    // Each of the bytes 1, 2, 3 and 0x10 gets a 0x10 in front. Zero, 4, 5, # and 0xC9 pass through
    // as they are, although the escape stress text contains them too.
    const std::pair<std::string, std::string> cases[] = {
        {"\x03", "\x10\x03"},
        {"\x10", "\x10\x10"},
        {"\x01\x02", "\x10\x01\x10\x02"},
        {"\0\x04\x05#\xC9"s, "\0\x04\x05#\xC9"s},
        {"", ""},
    };
    for (const auto& [text, escaped] : cases) {
        std::string result;
        m.AddDLE(text, result);
        EXPECT_EQ(result, escaped) << PrintableText(text);
    }
}

TEST_F(OvuceTest, TextWithoutDelimiterIsAllName)
{
    std::string frame;
    m.AddControlChars("X", frame);
    // The data part is empty, so the check byte covers the end byte alone: 0xFF with 0x03 gives
    // 0xFC.
    EXPECT_EQ(frame, "\x01X\x02\x03\xFC");
}

// The frame is the one of the text "name;serials;data": the name ends at the text's first
// delimiter, wherever that falls, also inside the name or across its end.
TEST_F(OvuceTest, FrameIsThatOfTheTextWhateverTheDelimiter)
{
    // The fourth and third rows look alike but test different things. With delimiter \";;\" and
    // name \"AB;\" the text begins \"AB;;;-5\", whose first delimiter starts right after \"AB\";
    // the frame's name is then \"AB\" and the data begins with the leftover semicolon.
    const struct {
        std::string delimiter;
        std::string name;
    } cases[] = {{";", "AB"}, {";", "A;B"}, {";;", "AB;"}, {";;", "A;;B"}, {"\x10", "AB"}, {"", "AB"}};
    for (const auto& [delimiter, name] : cases) {
        m.SetMessageDelimiter(delimiter);
        // The data contains the delimiter and an end byte, so neither may be split or escaped
        // differently from the plain text path.
        const std::string data = "x" + delimiter + "\x03" + delimiter;
        std::string expected;
        m.AddControlChars(name + delimiter + "-5" + delimiter + "3" + delimiter + data, expected);
        EXPECT_EQ(Build(Message(name, data, -5, 3)), expected) << PrintableText(delimiter + " " + name);
        std::string internal;
        // A name with a leading underscore gets no serials, so the data follows the name directly.
        m.AddControlChars("_" + name + delimiter + data, internal);
        EXPECT_EQ(Build(Message("_" + name, data)), internal) << PrintableText(delimiter + " " + name);
    }
}

TEST_F(OvuceTest, ValuesRoundTripThroughTheEscapes)
{
    const std::string values[] = {"\x01",     "\x02",      "\x03", "\x10", "\x10\x03", "\x10#",
                                  "\x10\x04", "x\x10\x10", "",     "\0"s,  "\x10\xC9", AwkwardBytes()};
    for (const std::string& value : values) {
        const TZMTMessageStruc got = Parse(Build(Message("AB", value + ";" + value + ";", 17, 3)));
        EXPECT_EQ(got.MessageName, "AB") << PrintableText(value);
        EXPECT_EQ(got.Data, value + ";" + value + ";") << PrintableText(value);
        EXPECT_EQ(got.GlobalSerialnumber, 17);
        EXPECT_EQ(got.MessageSerialnumber, 3);
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(OvuceTest, ReaderFillsWhatTheFrameDoesNotCarry)
{
    m.MasterNetworkId = "BUYER7";
    TZMTMessageStruc sent = FullRecord();
    // A psOvuce frame holds only name, serials and data. The address and port therefore come from
    // the arguments, the client id from the manager's own id, and the remaining fields stay at
    // their defaults even though the sent record had them filled.
    const TZMTMessageStruc got = Parse(Build(sent), TcpId, "10.9.9.9");
    EXPECT_EQ(got.ConnectionId, TcpId);
    EXPECT_EQ(got.Address, "10.9.9.9");
    EXPECT_EQ(got.Port, PeerPort);
    EXPECT_EQ(got.ClientNetworkId, "BUYER7");
    EXPECT_EQ(got.SenderNetworkId, "");
    EXPECT_EQ(got.Flags, 0);
    EXPECT_EQ(got.Priority, 0);
    EXPECT_EQ(got.RemoteConnectionId, 0);
    EXPECT_EQ(got.Data, sent.Data);
}

TEST_F(OvuceTest, DamagedOrMissingCheckByteIsStillRead)
{
    const std::string frame = Build(Message("AB", "1;250;", 17, 0));
    std::string wrongCheck = frame;
    // XOR with a non-zero mask is certain to change the byte. The result is an int, hence the
    // cast.
    wrongCheck.back() = static_cast<char>(wrongCheck.back() ^ 0x5A);
    // The third variant adds bytes that include another end byte, so the reader has to stop at the
    // first unescaped one and ignore what follows.
    const std::string variants[] = {wrongCheck, frame.substr(0, frame.size() - 1), frame + "XY;\x03\x55"};
    for (const std::string& variant : variants) {
        const TZMTMessageStruc got = Parse(variant);
        EXPECT_EQ(got.MessageName, "AB") << PrintableText(variant);
        EXPECT_EQ(got.Data, "1;250;") << PrintableText(variant);
        EXPECT_EQ(got.GlobalSerialnumber, 17);
    }
}

TEST_F(OvuceTest, DeleteControlCharsOnOddFrames)
{
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"\x01", ""},
        {"\x01X", ""}, // no start of text
        {"\x01X\x02", ""}, // nothing after it
        {"\x01X\x02"
         "abc",
         "X;"}, // no end byte: no data
        {"ZX\x02"
         "a\x03",
         "X;a"}, // the first byte is not looked at
        {"\x01X\x02"
         "a\x10\x03"
         "b\x03\x00"s,
         "X;a\x03"
         "b"}, // an escaped end byte is data
        {"\x01\x02"
         "a\x03",
         ";a"}, // an empty name
    };
    for (const auto& [frame, expected] : cases) {
        std::string text = "stale";
        m.DeleteControlChars(frame, text);
        EXPECT_EQ(text, expected) << PrintableText(frame);
    }
}

TEST_F(OvuceTest, GetRealPosSkipsEscapedOccurrences)
{
    const std::pair<std::string, int> cases[] = {
        {"\x03", 1},
        {"ab\x03", 3},
        {"", 0},
        {"abc", 0},
        {"a\x10\x03"
         "b\x03",
         5},
        {"\x10\x03"
         "a\x10\x03",
         5}, // every occurrence escaped: the last one
        // An escaped 0x10 right before the end byte still reads as an escape: the later byte wins.
        {"a\x10\x10\x03\x9C\x01"
         "B\x02"
         "c\x03",
         10},
        {"a\x10\x10\x03\x9C", 4}, // ... unless there is none
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(m.GetRealPos('\x03', text), expected) << PrintableText(text);
}

TEST_F(OvuceTest, InternalCommandTravelsWithoutSerials)
{
    // The record has serials 5 and 6, but they don't appear in the frame of a command whose name
    // starts with an underscore.
    const TZMTMessageStruc sent = Message("_CA", "NODE1;0", 5, 6);
    const std::string frame = Build(sent);
    std::string expected;
    m.AddControlChars("_CA;NODE1;0", expected);
    EXPECT_EQ(frame, expected);

    TZMTMessageStruc got;
    // Filled in advance to show that the reader sets both serials to 0 for such a command instead
    // of leaving them alone.
    got.GlobalSerialnumber = 41;
    got.MessageSerialnumber = 42;
    m.ParseMessage(TcpId, frame, Peer, PeerPort, got);
    EXPECT_EQ(got.GlobalSerialnumber, 0);
    EXPECT_EQ(got.MessageSerialnumber, 0);
    EXPECT_EQ(got.Data, "NODE1;0");
    EXPECT_EQ(got.MessageName, "") << "carried out by the frame layer, nothing left to dispatch";
}

TEST_F(OvuceTest, NameWithInnerUnderscoreCarriesSerialsButIsCarriedOut)
{
    // Writer and reader apply different tests to the name: the writer leaves serials out only for
    // a leading underscore, while the reader treats this name, with the underscore inside, as a
    // command and clears it after taking the serials.
    const std::string frame = Build(Message("A_B", "x;", 12, 1));
    std::string text;
    m.DeleteControlChars(frame, text);
    EXPECT_EQ(text, "A_B;12;1;x;");

    const TZMTMessageStruc got = Parse(frame);
    EXPECT_EQ(got.GlobalSerialnumber, 12);
    EXPECT_EQ(got.MessageName, "");
}

TEST_F(OvuceTest, AnnouncementNamesThePeerKnownOnlyByAddress)
{
    // Two entries, and only the second has the sender's address. Its empty id is filled from the
    // announcement's data, so the match goes by address and not by position.
    RegisterOwnNode({{"10.0.0.9", "OTHER"}, {Peer, ""}});
    const TZMTMessageStruc got = Parse(Build(Message("_UCI", "2201GE01")));
    EXPECT_EQ(got.SenderNetworkId, "2201GE01");
    EXPECT_EQ(got.Address, Peer);
    EXPECT_EQ(got.Port, PeerPort);
    EXPECT_EQ(m.NetworkInfo().NetworkInfoById("OWN")->ApplicationData.GetItem(1)->NetworkID, "2201GE01");
}

TEST_F(OvuceTest, AnnouncementLeavesANamedPeerAlone)
{
    // The same address occurs twice, first with an id and then without. The named entry settles
    // the matter, and the empty one stays empty.
    RegisterOwnNode({{Peer, "KNOWN"}, {Peer, ""}});
    const TZMTMessageStruc got = Parse(Build(Message("_UCI", "2201GE01")));
    EXPECT_EQ(got.SenderNetworkId, "2201GE01");
    EXPECT_EQ(m.NetworkInfo().NetworkInfoById("OWN")->ApplicationData.GetItem(1)->NetworkID, "");
}

TEST_F(OvuceTest, AnnouncementWithoutOwnNodeRecordsNothing)
{
    // The master id is set but no network carries it. The announcement still names the sender in
    // the record, and the missing node must not cause a failure.
    m.MasterNetworkId = "OWN";
    const TZMTMessageStruc got = Parse(Build(Message("_UCI", "2201GE01")));
    EXPECT_EQ(got.SenderNetworkId, "2201GE01");
}

TEST_F(OvuceTest, SenderIsFoundBySourceAddress)
{
    RegisterOwnNode({{"10.0.0.7", ""}, {"10.0.0.7", "KLOK1"}, {"10.0.0.8", ""}});
    const std::pair<std::string, std::string> cases[] = {
        {"10.0.0.7", "KLOK1"}, // the first entry with a network id
        {"10.0.0.8", "CALLER"}, // an entry without one does not name the sender
        {"10.0.0.70", "CALLER"}, // addresses compare exactly
    };
    const std::string frame = Build(Message("AB", "1;", 1, 0));
    for (const auto& [source, sender] : cases) {
        TZMTMessageStruc got;
        got.SenderNetworkId = "CALLER";
        m.ParseMessage(TcpId, frame, source, PeerPort, got);
        EXPECT_EQ(got.SenderNetworkId, sender) << source;
        EXPECT_EQ(got.ClientNetworkId, "OWN");
    }
}

TEST_F(OvuceTest, UnknownConnectionReadsNothing)
{
    TZMTMessageStruc got = Message("KEEP", "data;", 3, 4, 77);
    const TZMTMessageStruc before = got;
    // The frame itself is valid, built for the known connection; only the receiving id 99 is
    // unknown. Reading then changes no field of the record, whereas writing to an unknown
    // connection throws, as the next test shows.
    m.ParseMessage(99, Build(Message("AB", "1;")), Peer, PeerPort, got);
    EXPECT_EQ(got, before);
}

TEST_F(OvuceTest, WriterRefusesWhatItCannotFrame)
{
    EXPECT_THROW(Build(Message("", "1;")), std::exception);
    EXPECT_THROW(Build(Message("AB", "1;", 1, 0, 99)), std::exception);
}

// ---- psOvuce on unicast UDP ----

class OvuceUnicastTest : public OvuceTest {
protected:
    OvuceUnicastTest()
    {
        // The unicast connection gets client id 7, which its outgoing messages carry. The TCP
        // server on the same port is there for the reader test, where the port matters and not the
        // type.
        AddConnection(UdpId, TZMTConnectiontype::ctUDPUnicast, UdpPort).OwnClientConnectionId = 7;
        AddConnection(3, TZMTConnectiontype::ctTCPServer, UdpPort);
    }
};

TEST_F(OvuceUnicastTest, FrameCarriesTheClientConnectionId)
{
    const std::string frame = Build(Message("AB", "1;250;", 17, 0, UdpId));
    std::string expected;
    // The client id stands between the name and the serials: name, 7, then 17 and 0, then the
    // data.
    m.AddControlChars("AB;7;17;0;1;250;", expected);
    EXPECT_EQ(frame, expected);

    std::string internal;
    m.DeleteControlChars(Build(Message("_CA", "x", 5, 5, UdpId)), internal);
    EXPECT_EQ(internal, "_CA;x");
}

TEST_F(OvuceUnicastTest, ReaderRemovesTheIdWhenAUnicastConnectionHasItsPort)
{
    struct Case {
        int32_t connection;
        int32_t global;
        int32_t serial;
        std::string data;
    };
    const Case cases[] = {
        {UdpId, 17, 0, "1;250;"},
        {3, 17, 0, "1;250;"}, // another type on the unicast port reads the same way
        {TcpId, 7, 17, "0;1;250;"}, // elsewhere the id is taken for the first serial
    };
    const std::string frame = Build(Message("AB", "1;250;", 17, 0, UdpId));
    for (const Case& c : cases) {
        const TZMTMessageStruc got = Parse(frame, c.connection);
        EXPECT_EQ(got.GlobalSerialnumber, c.global) << c.connection;
        EXPECT_EQ(got.MessageSerialnumber, c.serial) << c.connection;
        EXPECT_EQ(got.Data, c.data) << c.connection;
    }
}

TEST_F(OvuceUnicastTest, BadClientConnectionIdIsReported)
{
    struct Case {
        std::string text;
        int32_t id;
        std::string after;
    };
    const Case cases[] = {
        {"AB;7;17;0;x;", 7, "AB;17;0;x;"}, {"AB;-2;", -2, "AB;"}, {"_UCC;7;10.0.0.1", 0, "_UCC;7;10.0.0.1"},
        {"AB;x;17;0;", 0, "AB;x;17;0;"},   {"AB", 0, "AB"},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        EXPECT_EQ(m.GetClientConenctionId(text), c.id) << c.text;
        EXPECT_EQ(text, c.after);
    }
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0], "ERROR : 'x' is not a valid integer value Module : GetClientConenctionId");
    EXPECT_EQ(errors[1], "ERROR : '' is not a valid integer value Module : GetClientConenctionId");
}

TEST_F(OvuceTest, CheckSerialNumbersTakesTwoFields)
{
    struct Case {
        std::string text;
        std::string after;
        int32_t global;
        int32_t serial;
        bool reported;
    };
    // Both fields are taken or neither: in \"AB;17;x;1;\" the 17 is readable, yet the text keeps
    // it and the record keeps 41. A last field without a closing delimiter still counts, and a
    // command only has its serials set to 0. Blanks, empty fields and numbers beyond 32 bits are
    // refused.
    const Case cases[] = {
        {"AB;17;0;1;250;", "AB;1;250;", 17, 0, false},
        {"AB;17;0;", "AB;", 17, 0, false},
        {"AB;17;0", "AB;", 17, 0, false},
        {"AB;-3;4;x", "AB;x", -3, 4, false},
        {"_CA;x;y", "_CA;x;y", 0, 0, false},
        // A field that is no number leaves text and serials as they were.
        {"AB;17;x;1;", "AB;17;x;1;", 41, 42, true},
        {"AB;17", "AB;17", 41, 42, true},
        {"AB;;0;", "AB;;0;", 41, 42, true},
        {"AB; 17;0;", "AB; 17;0;", 41, 42, true},
        {"AB;99999999999;0;", "AB;99999999999;0;", 41, 42, true},
    };
    for (const Case& c : cases) {
        errors.clear();
        std::string text = c.text;
        TZMTMessageStruc msg;
        // Values that no row contains, so an untouched serial can be told from one that was read
        // or reset.
        msg.GlobalSerialnumber = 41;
        msg.MessageSerialnumber = 42;
        m.CheckSerialNumbers(text, msg);
        EXPECT_EQ(text, c.after) << c.text;
        EXPECT_EQ(msg.GlobalSerialnumber, c.global) << c.text;
        EXPECT_EQ(msg.MessageSerialnumber, c.serial) << c.text;
        EXPECT_EQ(errors.size(), c.reported ? 1u : 0u) << c.text;
    }
    std::string text = "AB;17;x;";
    TZMTMessageStruc msg;
    errors.clear();
    m.CheckSerialNumbers(text, msg);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "ERROR : 'x' is not a valid integer value Module : KDVMessageManager!  //  Procedure : "
                         "TKDVMessageManager.CheckSerialNumbers");
}

// ---- Tagged layouts ----

class TaggedTest : public FramesTest {
protected:
    TaggedTest() { m.SetProtocolstructure(TZMTProtocolstructure::psKRTNormal); }
};

TEST_F(TaggedTest, FrameByteForByte)
{
    TZMTMessageStruc msg = Message("N", "v;", 7, 2);
    msg.RemoteConnectionId = -1;
    msg.Address = "h";
    msg.Port = 5;
    msg.SenderNetworkId = "S";
    msg.ClientNetworkId = "C";
    msg.Priority = 1;
    // Header fields come in a fixed order, each behind its own tag. The check byte covers only the
    // body between its opening tag and the end tag: 0xFF with N, semicolon, v and semicolon gives
    // 0xC7. Unlike psOvuce, the end byte is not part of it.
    const std::string expected = Tag('\x01') + Tag('\xBD') + "0" + Tag('\xBE') + "-1" + Tag('\xC7') + "h" +
                                 Tag('\xC8') + "5" + Tag('\xBF') + "S" + Tag('\xC0') + "C" + Tag('\xC1') + "7" +
                                 Tag('\xC2') + "1" + Tag('\xC3') + "2" + Tag('\x02') + Tag('\xC5') + "N;v;" +
                                 Tag('\x03') + Tag('\xC6') + "\xC7";
    EXPECT_EQ(Build(msg), expected);
}

TEST_F(TaggedTest, RoundTripsWithEveryControlCharSetting)
{
    // Each of the four bits switches one optional part, so the sixteen rounds cover every
    // combination. Writer and reader share the connection's settings and must agree in each.
    for (int bits = 0; bits < 16; ++bits) {
        TZMTControlChars& cc = Tcp().ControlChars;
        cc.UseStartofHeader = (bits & 1) != 0;
        cc.UseStartOfText = (bits & 2) != 0;
        cc.UseEndOfText = (bits & 4) != 0;
        cc.UseCheckSum = (bits & 8) != 0;
        const TZMTMessageStruc sent = FullRecord();
        const std::string frame = Build(sent);
        EXPECT_EQ(frame.find(Tag('\x01')) == 0, cc.UseStartofHeader) << bits;
        // The source address differs from the one in the record, so equality also shows that the
        // address in the frame wins for an ordinary message.
        EXPECT_EQ(Parse(frame, TcpId, "9.9.9.9"), sent) << "settings " << bits;
    }
}

TEST_F(TaggedTest, RoundTripsWithOwnControlCharacters)
{
    TZMTControlChars& cc = Tcp().ControlChars;
    // Only the second byte of three tags changes; the leading 0x10 and the tags for the body and
    // the check byte stay fixed.
    cc.StartOfHeader = 'H';
    cc.StartOfText = 'T';
    cc.EndOfText = 'E';
    const TZMTMessageStruc sent = FullRecord();
    const std::string frame = Build(sent);
    EXPECT_EQ(frame.substr(0, 2), Tag('H'));
    EXPECT_NE(frame.find(Tag('T') + Tag('\xC5')), std::string::npos);
    EXPECT_NE(frame.find(Tag('E') + Tag('\xC6')), std::string::npos);
    EXPECT_EQ(Parse(frame), sent);
}

TEST_F(TaggedTest, CheckByte)
{
    const std::string frame = Build(FullRecord());
    std::string wrong = frame;
    wrong.back() = static_cast<char>(wrong.back() ^ 1);

    // A wrong check byte empties name and data without throwing, so callers have to look at the
    // name to see whether a message arrived.
    const TZMTMessageStruc dropped = Parse(wrong);
    EXPECT_EQ(dropped.MessageName, "");
    EXPECT_EQ(dropped.Data, "");
    EXPECT_EQ(dropped.SenderNetworkId, "2201GE01") << "the header was read before the check";

    // A missing check byte is treated as a malformed frame and throws, unlike a wrong one.
    EXPECT_THROW(Parse(frame.substr(0, frame.size() - 1)), std::exception);

    // With the check switched off both damaged frames read in full, so the setting governs the
    // reader too.
    Tcp().ControlChars.UseCheckSum = false;
    EXPECT_EQ(Parse(wrong), FullRecord());
    EXPECT_EQ(Parse(frame.substr(0, frame.size() - 1)), FullRecord());
}

TEST_F(TaggedTest, BodyHoldingItsOwnEndIsCutAndDropped)
{
    struct Case {
        bool useEndOfText;
        std::string data;
    };
    const Case cases[] = {{true, "a\x10\x03"
                                 "b;"},
                          {false, "a\x10\xC6"
                                  "b;"}};
    for (const Case& c : cases) {
        Tcp().ControlChars.UseEndOfText = c.useEndOfText;
        const TZMTMessageStruc got = Parse(Build(Message("AB", c.data, 1, 0)));
        EXPECT_EQ(got.MessageName, "") << PrintableText(c.data);
        EXPECT_EQ(got.Data, "");
    }
}

TEST_F(TaggedTest, NumberFieldsAreStrict)
{
    const std::string good = Build(FullRecord());
    auto withField = [&](char tagByte, const std::string& value) {
        const std::string tag = Tag(tagByte);
        const auto start = good.find(tag) + tag.size();
        const auto end = good.find('\x10', start);
        return good.substr(0, start) + value + good.substr(end);
    };
    const std::pair<std::string, std::string> cases[] = {
        {"flags 256", withField('\xBD', "256")},
        {"flags -1", withField('\xBD', "-1")},
        {"flags empty", withField('\xBD', "")},
        {"remote id with a blank", withField('\xBE', " 3")},
        {"port with letters", withField('\xC8', "85x")},
        {"port with a sign", withField('\xC8', "+85")},
        {"global serial too big", withField('\xC1', "99999999999")},
        {"priority 300", withField('\xC2', "300")},
        {"message serial as hex", withField('\xC3', "0x1")},
        {"port tag missing",
         [&] {
             std::string f = good;
             return f.erase(f.find(Tag('\xC8')), 2);
         }()},
        {"no flags tag", good.substr(good.find(Tag('\xBE')))},
        {"empty frame", ""},
    };
    for (const auto& [what, frame] : cases) EXPECT_THROW(Parse(frame), std::exception) << what;
    EXPECT_EQ(Parse(withField('\xC2', "255")).Priority, 255);
}

TEST_F(TaggedTest, FlagsSayWhatWasDoneToTheBody)
{
    struct Case {
        uint8_t recordFlags;
        bool compress;
        bool encrypt;
        std::string written;
    };
    const Case cases[] = {{0, false, false, "0"},
                          {3, false, false, "0"},
                          {0, true, false, "1"},
                          {0, false, true, "2"},
                          {4, true, true, "7"}};
    for (const Case& c : cases) {
        m.UseCompression = c.compress;
        m.UseEncryption = c.encrypt;
        TZMTMessageStruc sent = FullRecord();
        sent.Flags = c.recordFlags;
        const std::string frame = Build(sent);
        EXPECT_EQ(frame.substr(frame.find(Tag('\xBD')) + 2, c.written.size() + 1), c.written + "\x10")
            << int(c.recordFlags);
        // The reader follows the frame's flags, not its own settings.
        m.UseCompression = !c.compress;
        m.UseEncryption = !c.encrypt;
        const TZMTMessageStruc got = Parse(frame);
        EXPECT_EQ(got.Data, sent.Data);
        EXPECT_EQ(got.Flags, std::stoi(c.written));
    }
}

TEST_F(TaggedTest, InternalCommandsGoOnWithTheSourceAsAddress)
{
    TZMTMessageStruc sent = FullRecord();
    sent.MessageName = "_UCI";
    sent.Data = "2201GE01";
    // Parsed with a source other than the address in the record; for a command, the source and its
    // port replace what the frame says.
    const TZMTMessageStruc got = Parse(Build(sent), TcpId, "10.7.7.7");
    EXPECT_EQ(got.MessageName, "_UCI") << "not cleared in the tagged layouts";
    EXPECT_EQ(got.Address, "10.7.7.7");
    EXPECT_EQ(got.Port, PeerPort);
    EXPECT_EQ(got.SenderNetworkId, "2201GE01");

    // Every internal command: the frame's own address field is not believed.
    sent.MessageName = "_CA";
    EXPECT_EQ(Parse(Build(sent), TcpId, "10.7.7.7").Address, "10.7.7.7");
    sent.MessageName = "Ab";
    EXPECT_EQ(Parse(Build(sent), TcpId, "10.7.7.7").Address, sent.Address) << "a message keeps the written one";
}

TEST_F(TaggedTest, CompactWritesNothingAndReadsTaggedFrames)
{
    m.UseCompression = true;
    // Built before switching layouts, because the compact layout gives an empty frame for
    // everything. It doesn't even refuse an empty name, which the psOvuce writer does.
    const std::string frame = Build(FullRecord());
    m.SetProtocolstructure(TZMTProtocolstructure::psKRTCompact);
    EXPECT_EQ(Build(FullRecord()), "");
    EXPECT_EQ(Build(Message("", "")), "");
    EXPECT_EQ(Parse(frame).Data, FullRecord().Data);
}

// ---- Compression and encryption ----

struct PackingCase {
    TZMTProtocolstructure layout;
    bool compress;
    bool encrypt;
};

// Joins the frame fixture with the parameter interface, so each test body runs once per
// combination listed below. The layout is set in the test, since it is part of the parameter.
class PackingTest : public FramesTest, public ::testing::WithParamInterface<PackingCase> {};

TEST_P(PackingTest, EveryTextRoundTrips)
{
    const PackingCase& c = GetParam();
    m.SetProtocolstructure(c.layout);
    m.UseCompression = c.compress;
    m.UseEncryption = c.encrypt;

    std::vector<std::string> texts = {"", "1;250;", AwkwardBytes() + ";", std::string(5000, 'a') + ";"};
    // Lengths run from 0 to 96 and repeat with other seeds, giving packed bodies many chances to
    // contain control bytes by accident.
    for (uint32_t seed = 1; seed <= 300; ++seed) texts.push_back(Noise(seed % 97, seed) + ";");
    for (const std::string& data : texts) {
        const TZMTMessageStruc sent = Message("AB", data, 17, 1);
        std::string frame = Build(sent);
        const TZMTMessageStruc got = Parse(frame);
        // A complete tagged frame ends with the end tag, the check tag and the check byte, five
        // bytes in all. An end tag found before that point therefore lies inside the body, and the
        // reader is expected to drop the message.
        if (c.layout == TZMTProtocolstructure::psKRTNormal && frame.find(Tag('\x03')) < frame.size() - 5) {
            EXPECT_EQ(got.MessageName, "") << "a packed body that holds its own end tag is dropped";
            continue;
        }
        ASSERT_EQ(got.MessageName, "AB") << PrintableText(data);
        ASSERT_EQ(got.Data, data) << PrintableText(data);
        EXPECT_EQ(got.GlobalSerialnumber, 17);
    }
    // The streamed part is evaluated only when the check fails, so front() isn't called on an
    // empty list.
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_P(PackingTest, PackedFrameDoesNotShowTheText)
{
    const PackingCase& c = GetParam();
    m.SetProtocolstructure(c.layout);
    m.UseCompression = c.compress;
    m.UseEncryption = c.encrypt;
    const std::string data = "Marker" + std::string(2000, 'z') + ";";
    const std::string frame = Build(Message("AB", data, 1, 0));
    // Works in both directions: packed frames must hide the marker and plain ones must show it,
    // which proves that the search itself can succeed.
    EXPECT_EQ(frame.find("Marker") == std::string::npos, c.compress || c.encrypt);
    if (c.compress) {
        // Encryption keeps the length, so only compression can bring the 2007 bytes of data under
        // this limit.
        EXPECT_LT(frame.size(), 200u);
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, PackingTest,
                         ::testing::Values(PackingCase{TZMTProtocolstructure::psOvuce, false, false},
                                           PackingCase{TZMTProtocolstructure::psOvuce, true, false},
                                           PackingCase{TZMTProtocolstructure::psOvuce, false, true},
                                           PackingCase{TZMTProtocolstructure::psOvuce, true, true},
                                           PackingCase{TZMTProtocolstructure::psKRTNormal, false, false},
                                           PackingCase{TZMTProtocolstructure::psKRTNormal, true, false},
                                           PackingCase{TZMTProtocolstructure::psKRTNormal, false, true},
                                           PackingCase{TZMTProtocolstructure::psKRTNormal, true, true}),
                         [](const ::testing::TestParamInfo<PackingCase>& param) {
                             const PackingCase& c = param.param;
                             return std::string(c.layout == TZMTProtocolstructure::psOvuce ? "Ovuce" : "Tagged") +
                                    (c.compress ? "Compressed" : "") + (c.encrypt ? "Encrypted" : "") +
                                    (c.compress || c.encrypt ? "" : "Plain");
                         });

TEST_F(FramesTest, CompactReadsPackedTaggedFrames)
{
    m.SetProtocolstructure(TZMTProtocolstructure::psKRTNormal);
    m.UseCompression = true;
    m.UseEncryption = true;
    const std::string frame = Build(FullRecord());
    m.SetProtocolstructure(TZMTProtocolstructure::psKRTCompact);
    TZMTMessageStruc expected = FullRecord();
    // The reader returns the flags found in the frame: 1 for compressed plus 2 for encrypted. The
    // sent record had 0, so this is the one field that differs.
    expected.Flags = 3;
    EXPECT_EQ(Parse(frame), expected);
}

TEST_F(FramesTest, CompressedTextIsOneStandardZlibStream)
{
    const std::string text = "AB;17;0;" + std::string(300, 'x');
    const std::string packed = CompressText(text);
    // Ends the test before the lines below index bytes that may not exist.
    ASSERT_GE(packed.size(), 2u);
    EXPECT_EQ(static_cast<uint8_t>(packed[0]), 0x78);
    EXPECT_EQ(static_cast<uint8_t>(packed[1]), 0xDA) << "the header of level 9";
    EXPECT_EQ(InflateText(packed), text);
}

TEST_F(FramesTest, InflationIsBounded)
{
    // The limit itself is allowed and one byte more is refused. The checks with an explicit limit
    // of 3 show the same rule for a small value.
    const std::string atLimit(MaxInflatedTextSize, 'a');
    EXPECT_EQ(InflateText(CompressText(atLimit)), atLimit);
    EXPECT_THROW(InflateText(CompressText(atLimit + "a")), EZMTException);
    // Eight mebibytes of zeros pack into very little, so the size of the input says nothing about
    // the size of the output; the bound has to apply to the inflated text.
    EXPECT_THROW(InflateText(CompressText(std::string(8 << 20, '\0'))), EZMTException);
    EXPECT_EQ(InflateText(CompressText("abc"), 3), "abc");
    EXPECT_THROW(InflateText(CompressText("abcd"), 3), EZMTException);

    const std::string packed = CompressText("abcdef");
    // Empty input, text that isn't zlib, a stream cut short, one with a byte too many, and a valid
    // header followed by noise. The surplus byte matters: a complete stream with something after
    // it is refused too.
    const std::string broken[] = {"", "not zlib at all", packed.substr(0, packed.size() - 2), packed + "x",
                                  packed.substr(0, 2) + Noise(40, 7)};
    for (const std::string& data : broken) EXPECT_THROW(InflateText(data), EZMTException) << PrintableText(data);
}

TEST_F(FramesTest, OversizedOrCorruptPackedTextYieldsNoMessage)
{
    const std::string oversized = std::string(MaxInflatedTextSize + 1, 'a') + ";";
    for (const auto layout : {TZMTProtocolstructure::psOvuce, TZMTProtocolstructure::psKRTNormal}) {
        m.SetProtocolstructure(layout);
        m.UseCompression = true;
        errors.clear();
        const std::string frame = Build(Message("AB", oversized, 1, 0));
        // Confirms that the frame is small although its text is over the limit, so it is the
        // inflation that fails and not the handling of a large frame.
        EXPECT_LT(frame.size(), 1000u);
        const TZMTMessageStruc got = Parse(frame);
        EXPECT_EQ(got.MessageName, "");
        EXPECT_EQ(got.Data, "");
        // ParseMessage catches the inflation error, logs it once and leaves the message empty,
        // where a direct call of InflateText throws.
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0], "ERROR : Inflated text exceeds 65536 bytes Module : ZMTMessageManager!  //  "
                             "Procedure : TZMTMessageManager.ParseMessage");
    }

    // The loop ended on the tagged layout, so this one has to be selected again. Compression is
    // still on, which makes the reader expect packed text.
    m.SetProtocolstructure(TZMTProtocolstructure::psOvuce);
    std::string corrupt;
    m.AddControlChars(";garbage;", corrupt);
    errors.clear();
    EXPECT_EQ(Parse(corrupt).MessageName, "");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "ERROR : Corrupt compressed text Module : ZMTMessageManager!  //  "
                         "Procedure : TZMTMessageManager.ParseMessage");

    // A plain frame where a packed one is expected.
    m.AddControlChars("AB;1;0;x;", corrupt);
    errors.clear();
    EXPECT_EQ(Parse(corrupt).MessageName, "");
    EXPECT_EQ(errors.size(), 1u);

    m.SetProtocolstructure(TZMTProtocolstructure::psKRTNormal);
    // Off for writing, so that the body really is plain before the flag is changed.
    m.UseCompression = false;
    std::string tagged = Build(Message("AB", "x;", 1, 0));
    tagged[tagged.find(Tag('\xBD')) + 2] = '1'; // claims a compressed body it does not have
    errors.clear();
    EXPECT_EQ(Parse(tagged).MessageName, "");
    EXPECT_EQ(errors.size(), 1u);
}

TEST_F(FramesTest, CipherKnownAnswers)
{
    struct Case {
        TZMTCipherSettings settings;
        std::string plain;
        std::string sealed;
    };
    const Case cases[] = {
        {{0x1234, 3, 5}, "AB", "\x53\x75"},
        // 16-bit wrap, and the key follows the enciphered byte.
        {{0xFF00, 0x0101, 0xFFFF}, "\0\xFFZ"s, "\xFF\x01\xA7"},
        {{0x1234, 3, 5}, "", ""},
    };
    // The first row works out as follows: 0x41 with the key's high byte 0x12 gives 0x53; the next
    // key is 0x1234 plus 0x53, times 3, plus 5, which is 0x379A; 0x42 with 0x37 gives 0x75.
    for (const Case& c : cases) {
        m.CipherSettings = c.settings;
        std::string sealed;
        std::string plain;
        m.Encrypt(c.plain, c.settings.Key, sealed);
        m.Decrypt(c.sealed, c.settings.Key, plain);
        EXPECT_EQ(sealed, c.sealed);
        EXPECT_EQ(plain, c.plain);
    }
}

TEST_F(FramesTest, DecryptUndoesEncryptForAnyLength)
{
    // Lengths go from 0 to 299 in steps of 13, each with its own seed; the added 1 keeps the seed
    // from being 0.
    for (size_t length = 0; length <= 300; length += 13) {
        const std::string text = Noise(length, static_cast<uint32_t>(length) + 1);
        std::string sealed;
        std::string plain;
        m.Encrypt(text, m.CipherSettings.Key, sealed);
        m.Decrypt(sealed, m.CipherSettings.Key, plain);
        EXPECT_EQ(sealed.size(), text.size());
        EXPECT_EQ(plain, text) << length;
        // An empty text is its own cipher text, so the two can differ only from length 1 on.
        if (length > 0) {
            EXPECT_NE(sealed, text);
        }
    }
}

TEST_F(FramesTest, FramesFollowTheCipherSettings)
{
    m.SetProtocolstructure(TZMTProtocolstructure::psKRTNormal);
    m.UseEncryption = true;
    const std::string frame = Build(FullRecord());
    // The rows depart from one common triple in a single field each, so every one of the three
    // settings is shown to matter on its own, both for writing and for reading.
    for (TZMTCipherSettings other : {TZMTCipherSettings{0x1111, 0x6B1D, 0x2F47}, TZMTCipherSettings{0x5A3C, 7, 0x2F47},
                                     TZMTCipherSettings{0x5A3C, 0x6B1D, 9}}) {
        m.CipherSettings = other;
        EXPECT_NE(Build(FullRecord()), frame);
        EXPECT_NE(Parse(frame).MessageName, "AB");
    }
}

} // namespace
