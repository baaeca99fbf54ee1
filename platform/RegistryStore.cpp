#include "platform/RegistryStore.h"

#include "platform/Latin1.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>
#include <limits>

namespace platform {

namespace {

const char* const kPathVariable = "RB_REGISTRY_FILE";
// These type names are written to the file and compared on reading; with other names, existing
// files would count as corrupt.
const char* const kTextType = "text";
const char* const kIntegerType = "integer";

// Changes only the ASCII letters, so bytes above 0x7F compare exactly and the result does not
// depend on the locale.
std::string Upper(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

bool SameText(const std::string& a, const std::string& b) { return Upper(a) == Upper(b); }

// "\\SOFTWARE\\\\ZMT\\" and "SOFTWARE\\ZMT" name the same key.
std::string NormalKey(const std::string& key)
{
    std::string result;
    std::string segment;
    // The added backslash closes the last segment, so it needs no step after the loop. A key of
    // nothing but backslashes gives an empty path.
    for (const char c : key + '\\') {
        if (c != '\\') {
            segment += c;
            continue;
        }
        if (segment.empty()) continue;
        if (!result.empty()) result += '\\';
        result += segment;
        segment.clear();
    }
    return result;
}

} // namespace

std::unique_ptr<RegistryStore> RegistryStore::UserStore()
{
    const QString path = UserStorePath();
    if (path.isEmpty()) {
        auto store = InMemory();
        // LoadProblem() is how a caller learns that these settings will not be kept; the store
        // itself works as usual.
        store->loadProblem_ = "There is no configuration folder; settings are kept only while the program runs";
        return store;
    }
    return InFile(path);
}

std::unique_ptr<RegistryStore> RegistryStore::InMemory()
{
    // The constructor is private, so std::make_unique cannot reach it.
    return std::unique_ptr<RegistryStore>(new RegistryStore(QString()));
}

std::unique_ptr<RegistryStore> RegistryStore::InFile(const QString& filePath)
{
    auto store = std::unique_ptr<RegistryStore>(new RegistryStore(filePath));
    // Loading at once makes LoadProblem() meaningful before the first key is used.
    store->Refresh();
    return store;
}

QString RegistryStore::UserStorePath()
{
    QString overridden = qEnvironmentVariable(kPathVariable);
    if (!overridden.isEmpty()) return overridden;
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return folder.isEmpty() ? QString() : folder + "/RemoteBuyer/registry.json";
}

RegistryStore::RegistryStore(QString filePath) : filePath_(std::move(filePath)) {}

RegistryStore::~RegistryStore() = default;

bool RegistryStore::OpenKey(const std::string& key)
{
    Refresh();
    const std::string path = NormalKey(key);
    // An existing key returns here, so opening it again writes no file.
    if (FindKey(path)) return true;
    try {
        // The copy is taken before CreateKey, which may add several parents; a failed save must
        // take all of them back.
        const std::vector<Key> before = keys_;
        CreateKey(path);
        Commit(before);
        return true;
    } catch (const RegistryError&) {
        // Reached when the path is empty or the file cannot be saved.
        return false;
    }
}

bool RegistryStore::KeyExists(const std::string& key)
{
    Refresh();
    return FindKey(NormalKey(key)) != nullptr;
}

std::vector<std::string> RegistryStore::ValueNames(const std::string& key)
{
    Refresh();
    // Names come in stored order and spelling; a missing key gives an empty list, as a key without
    // values does.
    std::vector<std::string> names;
    if (const Key* found = FindKey(NormalKey(key)))
        for (const Value& value : found->values) names.push_back(value.name);
    return names;
}

RegistryValueType RegistryStore::ValueType(const std::string& key, const std::string& name)
{
    const Value* value = LookUp(key, name);
    // None stands for a missing key as well as a missing value, so callers can test for a value
    // without catching an exception.
    return value ? value->type : RegistryValueType::None;
}

std::string RegistryStore::ReadString(const std::string& key, const std::string& name)
{
    // The text is copied out on return, before another call can reload keys_ and end the
    // reference.
    return Expect(key, name, RegistryValueType::Text, "a text").text;
}

int32_t RegistryStore::ReadInteger(const std::string& key, const std::string& name)
{
    return Expect(key, name, RegistryValueType::Integer, "an integer").integer;
}

void RegistryStore::WriteString(const std::string& key, const std::string& name, const std::string& value)
{
    WriteValue(key, Value{name, RegistryValueType::Text, value, 0});
}

void RegistryStore::WriteInteger(const std::string& key, const std::string& name, int32_t value)
{
    WriteValue(key, Value{name, RegistryValueType::Integer, {}, value});
}

bool RegistryStore::DeleteValue(const std::string& key, const std::string& name)
{
    Refresh();
    Key* found = FindKey(NormalKey(key));
    if (!found) return false;
    for (auto it = found->values.begin(); it != found->values.end(); ++it) {
        if (!SameText(it->name, name)) continue;
        // Copied before the erase, so that Commit can bring the value back if the save fails.
        const std::vector<Key> before = keys_;
        found->values.erase(it);
        Commit(before);
        // The loop must end here: the erase invalidates the iterator, and a failed Commit replaces
        // the list. The key stays, even without values.
        return true;
    }
    return false;
}

void RegistryStore::WriteValue(const std::string& key, Value value)
{
    Refresh();
    const std::vector<Key> before = keys_;
    Key& target = CreateKey(NormalKey(key));
    const auto existing = std::find_if(target.values.begin(), target.values.end(),
                                       [&](const Value& stored) { return SameText(stored.name, value.name); });
    if (existing == target.values.end()) {
        target.values.push_back(std::move(value));
    } else {
        // The name keeps the spelling it was first written with, as value names do.
        value.name = existing->name;
        *existing = std::move(value);
    }
    Commit(before);
}

void RegistryStore::Commit(const std::vector<Key>& before)
{
    try {
        // For an in-memory store Save returns at once, so the change simply stands.
        Save();
    } catch (const RegistryError&) {
        keys_ = before; // what could not be stored is not kept either
        throw;
    }
}

const RegistryStore::Value* RegistryStore::LookUp(const std::string& key, const std::string& name)
{
    // The pointer returned below stays valid only until keys_ is reloaded or changed.
    Refresh();
    if (const Key* found = FindKey(NormalKey(key)))
        for (const Value& value : found->values)
            if (SameText(value.name, name)) return &value;
    return nullptr;
}

const RegistryStore::Value& RegistryStore::Expect(const std::string& key, const std::string& name,
                                                  RegistryValueType type, const std::string& typeName)
{
    const Value* value = LookUp(key, name);
    // A missing key gives this same error as a missing value.
    if (!value) throw RegistryError("Registry value \"" + name + "\" does not exist in \"" + key + "\"");
    if (value->type != type) throw RegistryError("Registry value \"" + name + "\" is not " + typeName);
    return *value;
}

RegistryStore::Key* RegistryStore::FindKey(const std::string& path)
{
    for (Key& key : keys_)
        if (SameText(key.path, path)) return &key;
    return nullptr;
}

RegistryStore::Key& RegistryStore::CreateKey(const std::string& path)
{
    if (path.empty()) throw RegistryError("A registry key needs a name");
    return KeyIn(keys_, path);
}

RegistryStore::Key& RegistryStore::KeyIn(std::vector<Key>& keys, const std::string& path)
{
    const auto find = [&keys](const std::string& wanted) {
        return std::find_if(keys.begin(), keys.end(), [&](const Key& k) { return SameText(k.path, wanted); });
    };
    // Every parent exists too, as in a tree of keys.
    for (size_t end = path.find('\\'); end != std::string::npos; end = path.find('\\', end + 1))
        if (find(path.substr(0, end)) == keys.end()) keys.push_back(Key{path.substr(0, end), {}});
    const auto found = find(path);
    return found != keys.end() ? *found : keys.emplace_back(Key{path, {}});
}

void RegistryStore::Refresh()
{
    // The file is read before every use, so that several stores on one file see each other's writes.
    if (!filePath_.isEmpty()) Load();
}

void RegistryStore::Load()
{
    keys_.clear();
    QFile file(filePath_);
    if (!file.exists()) return;
    if (!file.open(QIODevice::ReadOnly)) {
        loadProblem_ =
            "The registry file " + filePath_.toStdString() + " cannot be read: " + file.errorString().toStdString();
        return;
    }
    const QByteArray content = file.readAll();
    file.close();
    std::string problem;
    std::vector<Key> keys = Parse(content, problem);
    if (problem.empty()) {
        keys_ = std::move(keys);
        return;
    }
    const QString aside = filePath_ + ".bad";
    QFile::remove(aside);
    const bool kept = QFile::rename(filePath_, aside);
    loadProblem_ = "The registry file " + filePath_.toStdString() + " is corrupt (" + problem + "); " +
                   (kept ? "it was kept as " + aside.toStdString() : std::string("it could not be moved aside")) +
                   " and the store starts empty";
}

std::vector<RegistryStore::Key> RegistryStore::Parse(const QByteArray& content, std::string& problem)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(content, &error);
    if (error.error != QJsonParseError::NoError) {
        problem = error.errorString().toStdString();
        return {};
    }
    if (!document.isObject() || !document.object().value("keys").isArray()) {
        problem = "no list of keys";
        return {};
    }
    std::vector<Key> keys;
    for (const QJsonValue keyJson : document.object().value("keys").toArray()) {
        const QJsonObject keyObject = keyJson.toObject();
        if (!keyObject.value("path").isString() || !keyObject.value("values").isArray()) {
            problem = "a key without path or values";
            return {};
        }
        // A path written by hand may name its key in another spelling ("\\A\\" for "a"): it is read
        // as the store names it and joins a key listed before, or its values could never be read.
        // Its missing parents are added as a write would add them, so that the file written next
        // writes the same again.
        Key& key = KeyIn(keys, NormalKey(ToLatin1(keyObject.value("path").toString())));
        for (const QJsonValue valueJson : keyObject.value("values").toArray()) {
            Value value;
            if (!ParseValue(valueJson.toObject(), value)) {
                problem = "a malformed value in key " + key.path;
                return {};
            }
            key.values.push_back(std::move(value));
        }
    }
    return keys;
}

// Fills value field by field, so on false it may be partly set and must be dropped, as Parse does.
bool RegistryStore::ParseValue(const QJsonObject& object, Value& value)
{
    const QJsonValue name = object.value("name");
    const QJsonValue type = object.value("type");
    const QJsonValue content = object.value("value");
    if (!name.isString()) return false;
    value.name = ToLatin1(name.toString());
    // Type and content must agree: "text" with the number 3 is refused, not converted.
    if (type == kTextType && content.isString()) {
        value.type = RegistryValueType::Text;
        value.text = ToLatin1(content.toString());
        return true;
    }
    if (type != kIntegerType || !content.isDouble()) return false;
    // JSON numbers arrive as doubles: 3.0 is taken as 3, while 3.5 and 2147483648 are refused.
    const double number = content.toDouble();
    // The range first: converting a number outside it to an integer is undefined.
    if (!(number >= std::numeric_limits<int32_t>::min() && number <= std::numeric_limits<int32_t>::max()) ||
        number != std::trunc(number))
        return false;
    value.type = RegistryValueType::Integer;
    value.integer = static_cast<int32_t>(number);
    return true;
}

void RegistryStore::Save() const
{
    if (filePath_.isEmpty()) return;
    const QString folder = QFileInfo(filePath_).absolutePath();
    if (!QDir(folder).exists()) {
        if (!QDir().mkpath(folder)) throw RegistryError("Cannot create the folder " + folder.toStdString());
        // Permissions are narrowed to the owner only for a folder created here; an existing one
        // keeps its own.
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    // QSaveFile writes to a temporary file and replaces the real one on commit, so a failed save
    // leaves the old content whole.
    QSaveFile file(filePath_);
    if (!file.open(QIODevice::WriteOnly))
        throw RegistryError("Cannot write " + filePath_.toStdString() + ": " + file.errorString().toStdString());
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // The result is not checked here because commit() fails after a write error.
    file.write(QJsonDocument(ToJsonObject()).toJson());
    if (!file.commit())
        throw RegistryError("Cannot write " + filePath_.toStdString() + ": " + file.errorString().toStdString());
}

QJsonObject RegistryStore::ToJsonObject() const
{
    // Texts are byte strings: each byte is one Latin-1 character, so every byte survives the file.
    QJsonArray keys;
    for (const Key& key : keys_) {
        QJsonArray values;
        for (const Value& value : key.values) {
            const bool text = value.type == RegistryValueType::Text;
            values.append(
                QJsonObject{{"name", FromLatin1(value.name)},
                            {"type", text ? kTextType : kIntegerType},
                            {"value", text ? QJsonValue(FromLatin1(value.text)) : QJsonValue(value.integer)}});
        }
        keys.append(QJsonObject{{"path", FromLatin1(key.path)}, {"values", values}});
    }
    return QJsonObject{{"keys", keys}};
}

} // namespace platform
