// Fuzzes the reading of the settings store's file: the bytes of the file, as the program finds it
// at its start.
//
// Properties: a file the store takes gives every value it holds back with its type and content
// (the first one where a key or a name comes twice), and what the store then writes reads back
// and writes the same bytes again; a file the store refuses is reported, kept aside byte for byte
// and leaves the store empty.
//
// Input: the file's bytes.

#include "fuzz/FuzzTarget.h"

#include "platform/Latin1.h"
#include "platform/RegistryStore.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <optional>
#include <vector>

using namespace fuzzing;
using platform::RegistryStore;
using platform::RegistryValueType;

namespace {

struct FileValue {
    std::string key;
    std::string name;
    RegistryValueType type;
    std::string text;
    int32_t integer;
};

QByteArray ReadAll(const QString& Path)
{
    QFile file(Path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteAll(const QString& Path, const QByteArray& Bytes)
{
    QFile file(Path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(Bytes) != Bytes.size())
        Fail("the scratch file cannot be written");
}

// The values of a file the store took, read here independently of it; the store's own checks of
// the file's form are not repeated.
std::vector<FileValue> ValuesOf(const QByteArray& Bytes)
{
    std::vector<FileValue> values;
    for (const QJsonValue key : QJsonDocument::fromJson(Bytes).object().value("keys").toArray()) {
        const std::string path = platform::ToLatin1(key.toObject().value("path").toString());
        for (const QJsonValue entry : key.toObject().value("values").toArray()) {
            const QJsonObject value = entry.toObject();
            const bool text = value.value("type") == "text";
            values.push_back({path, platform::ToLatin1(value.value("name").toString()),
                              text ? RegistryValueType::Text : RegistryValueType::Integer,
                              text ? platform::ToLatin1(value.value("value").toString()) : std::string(),
                              text ? 0 : static_cast<int32_t>(value.value("value").toDouble())});
        }
    }
    return values;
}

std::string Upper(std::string Text)
{
    for (char& c : Text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return Text;
}

// Key paths ignore the case and empty segments, names the case.
std::string KeyOf(const std::string& Path)
{
    std::string key;
    for (const char c : Path)
        if (c != '\\' || (!key.empty() && key.back() != '\\')) key += c;
    if (!key.empty() && key.back() == '\\') key.pop_back();
    return Upper(key);
}

bool SameValue(const FileValue& a, const FileValue& b)
{
    return KeyOf(a.key) == KeyOf(b.key) && Upper(a.name) == Upper(b.name);
}

// Every value reads back as the first value of its key and name in the file.
void CheckValues(RegistryStore& Store, const std::vector<FileValue>& Values)
{
    for (std::size_t i = 0; i < Values.size(); ++i) {
        const FileValue& v = Values[i];
        std::size_t first = 0;
        while (!SameValue(Values[first], v)) ++first;
        const FileValue& expected = Values[first];
        if (KeyOf(v.key).empty()) continue; // a key without a name cannot be asked for
        if (Store.ValueType(v.key, v.name) != expected.type) Fail("a value of the file reads back with another type");
        if (expected.type == RegistryValueType::Text ? Store.ReadString(v.key, v.name) != expected.text
                                                     : Store.ReadInteger(v.key, v.name) != expected.integer)
            Fail("a value of the file reads back otherwise");
    }
}

// Writes the first value it can ask for again, unchanged, so that the store writes its file.
bool Rewrite(RegistryStore& Store, const std::vector<FileValue>& Values)
{
    for (const FileValue& v : Values) {
        if (KeyOf(v.key).empty()) continue;
        if (Store.ValueType(v.key, v.name) == RegistryValueType::Text)
            Store.WriteString(v.key, v.name, Store.ReadString(v.key, v.name));
        else
            Store.WriteInteger(v.key, v.name, Store.ReadInteger(v.key, v.name));
        return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir folder;
    if (!folder.isValid()) Fail("no scratch folder");
    const QString path = folder.filePath("registry.json");
    const QString aside = path + ".bad";
    QFile::remove(aside);
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    WriteAll(path, bytes);

    std::unique_ptr<RegistryStore> store = RegistryStore::InFile(path);
    if (!store->LoadProblem().empty()) {
        if (QFile::exists(path) || ReadAll(aside) != bytes) Fail("a refused file is not kept aside as it was");
        if (store->KeyExists("SOFTWARE") || !store->ValueNames("SOFTWARE\\ZMT").empty())
            Fail("a refused file leaves keys in the store");
        return 0;
    }
    if (QFile::exists(aside)) Fail("a file taken was moved aside");
    const std::vector<FileValue> values = ValuesOf(bytes);
    CheckValues(*store, values);
    if (!Rewrite(*store, values)) return 0;

    const QByteArray written = ReadAll(path);
    store = RegistryStore::InFile(path);
    if (!store->LoadProblem().empty()) Fail("the store refuses the file it wrote: " + store->LoadProblem());
    const std::vector<FileValue> rewritten = ValuesOf(written);
    CheckValues(*store, rewritten);
    Rewrite(*store, rewritten);
    if (ReadAll(path) != written) Fail("the file written back does not write the same again");
    return 0;
}
