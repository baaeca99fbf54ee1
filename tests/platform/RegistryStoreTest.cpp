/*
 * Exercises a typed key and value store through its two backings: one in memory for the naming and
 * typing rules, one in a JSON file for durability, permissions and recovery. The fixture gives a
 * file test a fresh temporary directory and a path one level below it, in a directory that does
 * not exist yet. File tests write through one store and then look through a second store on the
 * same path, or at the raw bytes, so that what they check has been through the disk. A test that
 * plants its own file must make the directory first, because the writing helper just opens the
 * path.
 */
#include "platform/RegistryStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

using platform::RegistryError;
using platform::RegistryStore;
using platform::RegistryValueType;

namespace {

const std::string kKey = "SOFTWARE\\ZMT\\MessageManager";

// Masks the mode with 0777, so the file type bits drop out and the result compares directly with
// an octal literal such as 0600. A failed stat is recorded as a test failure but does not stop the
// caller.
int ModeOf(const QString& path)
{
    struct stat info {};
    EXPECT_EQ(stat(path.toLocal8Bit().constData(), &info), 0);
    return static_cast<int>(info.st_mode & 0777);
}

// Replaces whatever the file held, since WriteOnly truncates. The content is flushed when the
// QFile goes out of scope, so a store opened after the call sees all of it. ASSERT_TRUE returns
// from this helper alone; the calling test goes on.
void WriteFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    // EXPECT and not ASSERT, because ASSERT can't be used in a function that returns a value. A
    // file that cannot be opened gives an empty array.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

class RegistryFileTest : public ::testing::Test {
protected:
    // Must stay declared before path, whose initialiser calls it. The directory and all in it go
    // when the fixture is destroyed.
    QTemporaryDir dir;
    QString path = dir.filePath("store/registry.json");
};

} // namespace

TEST(RegistryStoreTest, ValuesKeepTheTypeTheyWereWrittenWith)
{
    auto store = RegistryStore::InMemory();
    store->WriteString(kKey, "Text", "3");
    store->WriteInteger(kKey, "Number", 3);

    EXPECT_EQ(store->ValueType(kKey, "Text"), RegistryValueType::Text);
    EXPECT_EQ(store->ReadString(kKey, "Text"), "3");
    // No conversion takes place: the text "3" is not readable as a number, nor the number 3 as
    // text. A missing value or key throws the same error, so ValueType, which answers None, is the
    // way to ask first.
    EXPECT_THROW(store->ReadInteger(kKey, "Text"), RegistryError);

    EXPECT_EQ(store->ValueType(kKey, "Number"), RegistryValueType::Integer);
    EXPECT_EQ(store->ReadInteger(kKey, "Number"), 3);
    EXPECT_THROW(store->ReadString(kKey, "Number"), RegistryError);

    EXPECT_EQ(store->ValueType(kKey, "Missing"), RegistryValueType::None);
    EXPECT_THROW(store->ReadInteger(kKey, "Missing"), RegistryError);
    EXPECT_THROW(store->ReadString("SOFTWARE\\Nowhere", "Text"), RegistryError);
}

TEST(RegistryStoreTest, RewritingAValueReplacesItsTypeAndKeepsOneName)
{
    auto store = RegistryStore::InMemory();
    store->WriteString(kKey, "Value", "abc");
    // The name matches the existing value despite its case, so data and type are replaced, while
    // the list keeps the spelling of the first write.
    store->WriteInteger(kKey, "VALUE", -7);
    EXPECT_EQ(store->ValueNames(kKey), std::vector<std::string>{"Value"});
    EXPECT_EQ(store->ReadInteger(kKey, "value"), -7);
}

TEST(RegistryStoreTest, KeyPathsAndValueNamesIgnoreCase)
{
    auto store = RegistryStore::InMemory();
    ASSERT_TRUE(store->OpenKey(kKey));
    store->WriteInteger("software\\zmt\\messagemanager", "GlobalSerialnumber", 12);

    EXPECT_TRUE(store->KeyExists("Software\\Zmt\\MessageManager"));
    // Unescaped, this path is \SOFTWARE\\ZMT\MessageManager\. The leading, doubled and trailing
    // separators count for nothing, which leaves the same three parts as kKey.
    EXPECT_TRUE(store->KeyExists("\\SOFTWARE\\\\ZMT\\MessageManager\\"));
    EXPECT_EQ(store->ReadInteger(kKey, "globalserialnumber"), 12);
    EXPECT_EQ(store->ValueNames(kKey), std::vector<std::string>{"GlobalSerialnumber"});
}

TEST(RegistryStoreTest, OpeningAKeyCreatesItsParents)
{
    auto store = RegistryStore::InMemory();
    EXPECT_FALSE(store->KeyExists("SOFTWARE"));
    ASSERT_TRUE(store->OpenKey(kKey));
    EXPECT_TRUE(store->KeyExists("SOFTWARE"));
    EXPECT_TRUE(store->KeyExists("SOFTWARE\\ZMT"));
    EXPECT_FALSE(store->KeyExists("SOFTWARE\\Other"));
    EXPECT_TRUE(store->ValueNames(kKey).empty());
    // A path made of separators alone has no parts and so names no key. Opening it is refused with
    // false, while writing to the empty path throws.
    EXPECT_FALSE(store->OpenKey("\\\\"));
    EXPECT_FALSE(store->KeyExists(""));
    EXPECT_THROW(store->WriteInteger("", "A", 1), RegistryError);
}

TEST(RegistryStoreTest, DeletingAValue)
{
    auto store = RegistryStore::InMemory();
    store->WriteString(kKey, "A", "1");
    store->WriteString(kKey, "B", "2");
    EXPECT_TRUE(store->DeleteValue(kKey, "a"));
    // The delete above matched "a" to "A", so nothing is left to remove. An absent value or key
    // gives false here, where a read would throw.
    EXPECT_FALSE(store->DeleteValue(kKey, "A"));
    EXPECT_FALSE(store->DeleteValue("SOFTWARE\\Nowhere", "B"));
    EXPECT_EQ(store->ValueNames(kKey), std::vector<std::string>{"B"});
}

TEST_F(RegistryFileTest, ValuesSurviveInTheFileEveryByteIncluded)
{
    // All 256 byte values, among them the zero byte and sequences that are not valid UTF-8. JSON
    // text cannot carry these raw, so the store has to encode them in a way it can undo.
    std::string allBytes;
    for (int c = 0; c < 256; ++c) allBytes += static_cast<char>(c);
    {
        auto store = RegistryStore::InFile(path);
        store->WriteString(kKey, "Bytes", allBytes);
        store->WriteInteger(kKey, "Low", INT32_MIN);
        store->WriteInteger(kKey, "High", INT32_MAX);
    }
    // The first store is gone by now, so these values can come from nowhere but the file.
    auto reopened = RegistryStore::InFile(path);
    EXPECT_EQ(reopened->ReadString(kKey, "Bytes"), allBytes);
    EXPECT_EQ(reopened->ReadInteger(kKey, "Low"), INT32_MIN);
    EXPECT_EQ(reopened->ReadInteger(kKey, "High"), INT32_MAX);
    EXPECT_EQ(reopened->ValueType(kKey, "High"), RegistryValueType::Integer);
    EXPECT_TRUE(reopened->LoadProblem().empty());
}

TEST_F(RegistryFileTest, TwoStoresOnOneFileSeeEachOthersWrites)
{
    auto first = RegistryStore::InFile(path);
    auto second = RegistryStore::InFile(path);
    first->WriteInteger(kKey, "A", 1);
    // Both stores were opened before either write. If this one wrote out a copy from its opening,
    // A would be lost from the file.
    second->WriteInteger(kKey, "B", 2);
    EXPECT_EQ(first->ReadInteger(kKey, "B"), 2);
    EXPECT_EQ(second->ReadInteger(kKey, "A"), 1);
}

TEST_F(RegistryFileTest, OnlyTheUserMayReadOrWriteTheStore)
{
    auto store = RegistryStore::InFile(path);
    store->WriteString(kKey, "Secret", "x");
    EXPECT_EQ(ModeOf(path), 0600);
    EXPECT_EQ(ModeOf(dir.filePath("store")), 0700);

    // A file someone opened up is closed again by the next write.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
    store->WriteString(kKey, "Secret", "y");
    EXPECT_EQ(ModeOf(path), 0600);
    // The atomic write leaves no temporary file behind.
    EXPECT_EQ(QDir(dir.filePath("store")).entryList(QDir::Files), QStringList{"registry.json"});
}

TEST_F(RegistryFileTest, AStoreThatCannotBeWrittenFailsAndKeepsNothing)
{
    // A plain file stands where the store needs a directory, so making the directory fails
    // whatever rights the user has.
    WriteFile(dir.filePath("plainfile"), "x");
    auto store = RegistryStore::InFile(dir.filePath("plainfile/registry.json"));
    EXPECT_FALSE(store->OpenKey(kKey));
    EXPECT_THROW(store->WriteInteger(kKey, "A", 1), RegistryError);
    // The value of the failed write must not stay in memory either, or the store would show data
    // that is gone at the next start.
    EXPECT_FALSE(store->KeyExists(kKey));
}

TEST_F(RegistryFileTest, ACorruptFileIsMovedAsideAndTheStoreStartsEmpty)
{
    // The faults go from the outside in: no JSON, a wrong outer type, a key list that is no list,
    // a key without values, then values that do not fit their type. 2.5 is not whole, 3000000000
    // is above the 32-bit maximum of 2147483647, and -4e19 lies outside even the 64-bit range, so
    // the range has to be checked before any conversion to an integer.
    const QByteArray cases[] = {
        "not json at all",
        "[1, 2]",
        R"({"keys": 5})",
        R"({"keys": [{"path": "SOFTWARE"}]})",
        R"({"keys": [{"path": "SOFTWARE", "values": [{"name": "A", "type": "text", "value": 3}]}]})",
        R"({"keys": [{"path": "SOFTWARE", "values": [{"name": "A", "type": "integer", "value": "3"}]}]})",
        R"({"keys": [{"path": "SOFTWARE", "values": [{"name": "A", "type": "integer", "value": 2.5}]}]})",
        R"({"keys": [{"path": "SOFTWARE", "values": [{"name": "A", "type": "integer", "value": 3000000000}]}]})",
        R"({"keys": [{"path": "SOFTWARE", "values": [{"name": "A", "type": "integer", "value": -4e19}]}]})",
        R"({"keys": [{"path": "SOFTWARE", "values": [{"name": "A", "type": "float", "value": 1}]}]})",
    };
    QDir().mkpath(dir.filePath("store"));
    for (const QByteArray& content : cases) {
        SCOPED_TRACE(content.toStdString());
        WriteFile(path, content);
        auto store = RegistryStore::InFile(path);
        EXPECT_FALSE(store->LoadProblem().empty());
        // Several cases name a readable SOFTWARE key before the fault; nothing of a partly read
        // file may be kept.
        EXPECT_FALSE(store->KeyExists("SOFTWARE"));
        // All the cases share one path, so a file set aside earlier has to give way to the new
        // one.
        EXPECT_EQ(ReadFile(path + ".bad"), content);
        // The store works on: the next write makes a sound file.
        store->WriteInteger(kKey, "A", 1);
        EXPECT_EQ(RegistryStore::InFile(path)->ReadInteger(kKey, "A"), 1);
    }
}

TEST_F(RegistryFileTest, AKeyWrittenInAnotherSpellingIsReadAsTheStoreNamesIt)
{
    QDir().mkpath(dir.filePath("store"));
    WriteFile(path, R"({"keys": [
        {"path": "\\SOFTWARE\\\\ZMT\\", "values": [{"name": "A", "type": "text", "value": "first"}]},
        {"path": "software\\zmt", "values": [{"name": "B", "type": "integer", "value": 2}]}]})");
    auto store = RegistryStore::InFile(path);
    EXPECT_EQ(store->LoadProblem(), "");
    EXPECT_EQ(store->ReadString("SOFTWARE\\ZMT", "A"), "first");
    EXPECT_EQ(store->ReadInteger("SOFTWARE\\ZMT", "B"), 2);

    // Written back as one key in the store's own spelling.
    store->WriteInteger("SOFTWARE\\ZMT", "B", 3);
    const QByteArray written = ReadFile(path);
    // The search is in JSON text, where a single separator stands as two backslashes.
    EXPECT_EQ(written.count(R"("path": "SOFTWARE\\ZMT")"), 1);
    EXPECT_FALSE(written.contains("zmt"));
    EXPECT_EQ(RegistryStore::InFile(path)->ValueNames("software\\zmt"), (std::vector<std::string>{"A", "B"}));
}

TEST_F(RegistryFileTest, AKeyListedWithoutItsParentsIsReadWithThem)
{
    QDir().mkpath(dir.filePath("store"));
    WriteFile(path, R"({"keys": [
        {"path": "SOFTWARE\\ZMT", "values": []},
        {"path": "Other", "values": [{"name": "A", "type": "text", "value": "1"}]},
        {"path": "software\\zmt", "values": [{"name": "B", "type": "integer", "value": 2}]}]})");
    auto store = RegistryStore::InFile(path);
    EXPECT_TRUE(store->KeyExists("SOFTWARE"));

    // Writing back a value unchanged writes the same file, whichever value it is.
    store->WriteString("Other", "A", "1");
    // This first write brings the file into the store's own layout. The next one touches a
    // different key and must give the same bytes, so the order in the file cannot depend on what
    // was written last.
    const QByteArray written = ReadFile(path);
    store->WriteInteger("SOFTWARE\\ZMT", "B", 2);
    EXPECT_EQ(ReadFile(path), written);
}

TEST(RegistryStoreTest, TheUserStoreLivesWhereTheEnvironmentSays)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("elsewhere.json");
    qputenv("RB_REGISTRY_FILE", path.toLocal8Bit());
    auto store = RegistryStore::UserStore();
    // Removed before the checks, so the store must have kept its path, later tests do not inherit
    // the variable, and UserStorePath below gives the default place.
    qunsetenv("RB_REGISTRY_FILE");

    EXPECT_EQ(store->FilePath(), path);
    store->WriteInteger(kKey, "A", 5);
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_TRUE(RegistryStore::UserStorePath().endsWith("/RemoteBuyer/registry.json"));
}
