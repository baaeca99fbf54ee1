// Secrets in logs: message texts, their printable form and frames come back with the values of
// secret parts masked; free texts lose the current values of those parts.
#include "messaging/ZMTUtil.h"
#include "messaging/ZMT_Messagemanager.h"
#include "platform/RegistryStore.h"

#include <gtest/gtest.h>

using namespace zmt;

namespace {

class LogMaskingTest : public ::testing::Test {
protected:
    LogMaskingTest()
    {
        manager.SetMessageDelimiter(";");
        manager.SetProtocolstructure(TZMTProtocolstructure::psOvuce);
        TZMTConnectionInfo& tcp = *manager.Connections().Add();
        tcp.SetConnectionID(1);
        tcp.ConnectionType = TZMTConnectiontype::ctTCPClient;
        TZMTMessageGroupInfo& group = *manager.MessageGroups().Add();
        group.SetName("Logins");
        login = Define(group, "LI", {"Slave", "Id", "PassWord", "Ip"});
        answer = Define(group, "LA", {"Result", "WebLogin", "WebPassword", "Extra"});
        Define(group, "AC", {"Id"});
        manager.SecretParts = {{"LI", {2}}, {"LA", {1, 2}}};
    }

    TZMTMessagesCollectionItem* Define(TZMTMessageGroupInfo& group, const char* trigger,
                                       const std::vector<std::string>& parts)
    {
        TZMTMessagesCollectionItem* item = group.Messages.Add();
        item->Trigger = trigger;
        for (const std::string& name : parts) item->messageparts.Add()->name = name;
        return item;
    }

    std::string Frame(const std::string& name, const std::string& data, int32_t connectionId = 1)
    {
        TZMTMessageStruc m;
        m.ConnectionId = connectionId;
        m.MessageName = name;
        m.Data = data;
        m.GlobalSerialnumber = 5;
        std::string frame;
        manager.BuildSendString(m, frame);
        return frame;
    }

    // A frame read back as the receive path reads it, and whether its check byte still fits.
    std::string ReadBack(const std::string& frame, bool& checkFits)
    {
        const auto stx = frame.find('\x02');
        const auto end = static_cast<std::size_t>(manager.GetRealPos('\x03', frame.substr(stx + 1))) + stx;
        checkFits = end + 1 < frame.size() && static_cast<uint8_t>(frame[end + 1]) ==
                                                  TZMTMessageManager::Checksum(frame.substr(stx + 1, end - stx));
        std::string text;
        manager.DeleteControlChars(frame, text);
        return text;
    }

    std::unique_ptr<platform::RegistryStore> registry = platform::RegistryStore::InMemory();
    TZMTMessageManager manager{registry.get()};
    TZMTMessagesCollectionItem* login = nullptr;
    TZMTMessagesCollectionItem* answer = nullptr;
};

TEST_F(LogMaskingTest, MessageTextsAndTheirPrintableForm)
{
    struct Case {
        std::string text, masked;
    };
    const Case cases[] = {
        {"LI;T;B1;pw;1.2.3.4;", "LI;T;B1;*****;1.2.3.4;"},
        {"LI;T;B1;p\x10\xC9w;1.2.3.4;", "LI;T;B1;*****;1.2.3.4;"}, // escaped delimiter inside
        {PrintableText("LI;T;B1;p\x10\xC9w;ip;"), "LI;T;B1;*****;ip;"}, // the form of a failed send
        {"LI;T;B1;pw", "LI;T;B1;*****"}, // last value without delimiter
        {"LI;T;B1;pw;ip;extra;more;", "LI;T;B1;*****;ip;extra;more;"}, // more values than parts
        {"LI;T;", "LI;T;"}, // the secret never came
        {"LI;T;B1;;ip;", "LI;T;B1;;ip;"}, // nothing to hide
        {"LA;1;web;pw;x;", "LA;1;*****;*****;x;"},
        {"li;T;B1;pw;", "li;T;B1;pw;"}, // triggers are exact
        {"AC;pw;", "AC;pw;"},
        {"LI", "LI"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(manager.MaskForLog(c.text), c.masked) << PrintableText(c.text);
}

TEST_F(LogMaskingTest, FramesKeepTheirShapeAndCheckByte)
{
    struct Case {
        std::string data, readBack;
    };
    const Case cases[] = {
        {"T;B1;pw;ip;", "LI;5;0;T;B1;*****;ip;"},
        {"T;B\x03\x10;p\x10\xC9\x02w;ip;", "LI;5;0;T;B\x03\x10;*****;ip;"}, // control bytes escaped in the frame
        {"T;B1;", "LI;5;0;T;B1;"},
    };
    for (const Case& c : cases) {
        const std::string masked = manager.MaskForLog(Frame("LI", c.data));
        bool checkFits = false;
        EXPECT_EQ(ReadBack(masked, checkFits), c.readBack) << PrintableText(c.data);
        EXPECT_TRUE(checkFits);
    }
    const std::string other = Frame("AC", "pw;");
    EXPECT_EQ(manager.MaskForLog(other), other);
    // What follows a frame's check byte stays.
    EXPECT_EQ(manager.MaskForLog(Frame("AC", "pw;") + "\r"), other + "\r");
}

// A unicast UDP frame has one serial field more; without the connection at hand the mask covers
// both places the secret can stand.
TEST_F(LogMaskingTest, UnicastFramesLoseTheSecretToo)
{
    TZMTConnectionInfo& udp = *manager.Connections().Add();
    udp.SetConnectionID(2);
    udp.ConnectionType = TZMTConnectiontype::ctUDPUnicast;
    bool checkFits = false;
    const std::string text = ReadBack(manager.MaskForLog(Frame("LI", "T;B1;pw;ip;", 2)), checkFits);
    EXPECT_EQ(text.find("pw"), std::string::npos) << PrintableText(text);
    EXPECT_EQ(text.substr(text.size() - 3), "ip;");
    EXPECT_TRUE(checkFits);
    EXPECT_EQ(ReadBack(manager.MaskForLog(Frame("LI", "T;B1;pw;ip;")), checkFits).find("pw"), std::string::npos);
}

// A frame whose serial fields the reader cannot take would have its values shifted: the secret
// could stand anywhere, so every value is masked.
TEST_F(LogMaskingTest, FramesWhoseFieldsCannotBePlacedShowNoValue)
{
    const std::string texts[] = {
        "LI;5;T;B1;pw;ip;", // a serial left out
        "LI;x;0;T;B1;pw;ip;", // a serial that is no number
        "LI;;;T;B1;pw;ip;", // empty serials
        "LI;5;0x;B1;pw;", // the secret moved up to where a value should stand
        "LI;pw;",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(PrintableText(text));
        std::string frame;
        manager.AddControlChars(text, frame);
        bool checkFits = false;
        const std::string readBack = ReadBack(manager.MaskForLog(frame), checkFits);
        EXPECT_EQ(readBack.find("pw"), std::string::npos) << PrintableText(readBack);
        EXPECT_EQ(readBack.substr(0, 3), "LI;");
        EXPECT_TRUE(checkFits);
    }
    // Other messages keep their values whatever their fields hold.
    std::string other;
    manager.AddControlChars("AC;x;pw;", other);
    EXPECT_EQ(manager.MaskForLog(other), other);
}

// User-level lines and reports carry values in their own layout: the values the secret parts
// hold now are masked wherever they stand, longest first.
TEST_F(LogMaskingTest, CurrentSecretValuesInFreeTexts)
{
    login->PartByName("PassWord")->Value = "hunter2";
    answer->PartByName("WebLogin")->Value = "hunter";
    answer->PartByName("WebPassword")->Value = "p!ss";
    EXPECT_EQ(manager.MaskForLog("RemoteBuyerLogin PassWord : hunter2 Id : B1"),
              "RemoteBuyerLogin PassWord : ***** Id : B1");
    EXPECT_EQ(manager.MaskForLog("web hunter, p!ss, p#33ss"), "web *****, *****, *****");
    EXPECT_EQ(manager.MaskForLog("AC;hunter2;"), "AC;*****;");
    manager.SecretParts.clear();
    EXPECT_EQ(manager.MaskForLog("LI;T;B1;hunter2;ip;"), "LI;T;B1;hunter2;ip;");
}

} // namespace
