/*
 * Takes a data link through three stages: an initialisation string alone, the bytes of a whole
 * file, and a file on disk. Each stage returns an InitStringResult whose Parsed is set on success
 * and whose Error carries the message otherwise, so the tests check Parsed before they read pairs
 * or values from it. Error texts are matched by fragment, and the word Secret stands in the faulty
 * inputs to show that no message repeats what it was given.
 */
#include "client/hall/DataLinkFile.h"

#include "tests/client/DataLinkText.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace clienttest {
namespace {

using client::InitStringResult;
using client::ParseDataLinkFile;
using client::ParseInitString;
using client::ReadDataLinkFile;

using Pairs = std::vector<std::pair<QString, QString>>;

TEST(DataLinkFileTest, InitStringPairsKeepTheirOrderAndQuotedText)
{
    struct Case {
        QString text;
        Pairs pairs;
    };
    // Blanks around keys and bare values are dropped, blanks inside quotes stay, and empty parts
    // between semicolons are skipped. Inside quotes a doubled quote of the same sort stands for
    // one. A doubled "=" belongs to the key, so Extended==Key=v=w splits at its third "=" into
    // Extended=Key and v=w.
    const Case cases[] = {
        {"Provider=SQLOLEDB.1;Persist Security Info=False;User ID=sa;Initial Catalog=Brv;Data Source=SRV01",
         {{"Provider", "SQLOLEDB.1"},
          {"Persist Security Info", "False"},
          {"User ID", "sa"},
          {"Initial Catalog", "Brv"},
          {"Data Source", "SRV01"}}},
        {"  Provider = SQLite ;; Data Source= a b.db ;", {{"Provider", "SQLite"}, {"Data Source", "a b.db"}}},
        {"Password=\"a;b\"\"c\";User ID='o''k'", {{"Password", "a;b\"c"}, {"User ID", "o'k"}}},
        {"Password=\" it's ; \" ", {{"Password", " it's ; "}}},
        {"Extended==Key=v=w", {{"Extended=Key", "v=w"}}},
        {"Password=", {{"Password", ""}}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const InitStringResult parsed = ParseInitString(c.text);
        // ASSERT ends the test here on a failure, because the next line dereferences Parsed.
        ASSERT_TRUE(parsed.Parsed) << parsed.Error.toStdString();
        EXPECT_EQ(parsed.Parsed->Pairs(), c.pairs);
    }
}

TEST(DataLinkFileTest, KeysAreFoundIgnoringCase)
{
    const InitStringResult parsed = ParseInitString("Data Source=SRV;Provider=PGNP.1");
    ASSERT_TRUE(parsed.Parsed);
    EXPECT_EQ(parsed.Parsed->Value("data source"), QString("SRV"));
    EXPECT_EQ(parsed.Parsed->Value("PROVIDER"), QString("PGNP.1"));
    // An absent key gives a result that tests as false, not an empty text.
    EXPECT_FALSE(parsed.Parsed->Value("Password"));
}

TEST(DataLinkFileTest, AFaultyInitStringSaysWhatIsWrongWithoutItsValues)
{
    struct Case {
        QString text;
        QString error;
    };
    // A message may name a key but not a value. Text without "=" may be a piece of a value, so it
    // is not quoted either. Keys clash regardless of case, and the later spelling, PASSWORD, is
    // the one reported.
    const Case cases[] = {
        {"Provider=SQLite;Secret", "no \"=\""},
        {"=Secret", "empty key"},
        {"Password=Secret;PASSWORD=Secret2", "\"PASSWORD\" is given twice"},
        {"Password=\"Secret;x", "\"Password\" has no closing quote"},
        {"Password='Secret'x;Provider=SQLite", "followed by more text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const InitStringResult parsed = ParseInitString(c.text);
        EXPECT_FALSE(parsed.Parsed);
        EXPECT_TRUE(parsed.Error.contains(c.error)) << parsed.Error.toStdString();
        EXPECT_FALSE(parsed.Error.contains("Secret")) << parsed.Error.toStdString();
    }
}

TEST(DataLinkFileTest, TheFileIsUtf16WithTheHeaderAndOneInitString)
{
    const QString init = "Provider=SQLOLEDB.1;Data Source=Caf\u00e9";
    // The third file shows what is tolerated: an empty line before the header, a header in
    // capitals with blanks around it, and several comment and empty lines before the string.
    const QByteArray files[] = {
        DataLinkBytes(init),
        Utf16("[oledb]\r\n; Everything after this line is an OLE DB initstring\r\n" + init + "\r\n", true),
        Utf16("\r\n  [OLEDB]  \n;one\n;two\n\n" + init), // no final line end, LF only
    };
    for (const QByteArray& bytes : files) {
        SCOPED_TRACE(bytes.toHex().toStdString());
        const InitStringResult parsed = ParseDataLinkFile(bytes);
        ASSERT_TRUE(parsed.Parsed) << parsed.Error.toStdString();
        EXPECT_EQ(parsed.Parsed->Value("Data Source"), QString("Caf\u00e9"));
    }
}

TEST(DataLinkFileTest, AFileInAnotherFormatIsRefused)
{
    struct Case {
        const char* what;
        QByteArray bytes;
        QString error;
    };
    const QByteArray good = DataLinkBytes("Provider=SQLite;Data Source=a.db;Password=Secret");
    QByteArray loneSurrogate = Utf16("[oledb]\r\nProvider=SQLite;Data Source=");
    // The length must be given because the first byte is zero and would end a C string. The two
    // bytes are the unit D800 in little-endian order, a high surrogate that is valid only before a
    // low one.
    loneSurrogate.append("\x00\xD8", 2);
    // Copied before more text is appended, so that this one ends in the surrogate.
    QByteArray trailingSurrogate = loneSurrogate;
    loneSurrogate.append(Utf16("a.db").mid(2));
    const Case cases[] = {
        {"UTF-8", "[oledb]\r\nProvider=SQLite;Data Source=a.db\r\n", "not UTF-16"},
        {"empty", "", "not UTF-16"},
        {"odd length", good + 'x', "not UTF-16"},
        {"lone surrogate", loneSurrogate, "not UTF-16"},
        {"trailing surrogate", trailingSurrogate, "not UTF-16"},
        {"no header", Utf16("Provider=SQLite;Data Source=a.db"), "does not begin with \"[oledb]\""},
        {"comment first", Utf16("; x\r\n[oledb]\r\nProvider=SQLite"), "does not begin with \"[oledb]\""},
        {"header only", Utf16("[oledb]\r\n; Everything after this line is an OLE DB initstring\r\n"),
         "no initialisation"},
        {"two strings", Utf16("[oledb]\r\nProvider=SQLite\r\nPassword=Secret\r\n"), "more than one"},
        {"bad string", DataLinkBytes("Provider=SQLite;Password=Secret;Secret"), "initialisation string is wrong"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const InitStringResult parsed = ParseDataLinkFile(c.bytes);
        EXPECT_FALSE(parsed.Parsed);
        EXPECT_TRUE(parsed.Error.contains(c.error)) << parsed.Error.toStdString();
        EXPECT_FALSE(parsed.Error.contains("Secret")) << parsed.Error.toStdString();
    }
}

TEST(DataLinkFileTest, ReadingNamesTheFileInItsErrors)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("SlaveBrv.udl");
    // Nothing has been written at this path yet, so this is the error for a missing file.
    EXPECT_TRUE(ReadDataLinkFile(path).Error.contains(path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // These are 15 bytes, an odd number, which cannot be UTF-16.
    file.write("Provider=SQLite");
    file.close();
    const InitStringResult parsed = ReadDataLinkFile(path);
    EXPECT_FALSE(parsed.Parsed);
    EXPECT_TRUE(parsed.Error.contains(path) && parsed.Error.contains("not UTF-16")) << parsed.Error.toStdString();
    // The same path now reads well, so the failure above came from the content.
    ASSERT_TRUE(WriteDataLink(path, "Provider=SQLite;Data Source=a.db"));
    EXPECT_TRUE(ReadDataLinkFile(path).Parsed);
}

} // namespace
} // namespace clienttest
