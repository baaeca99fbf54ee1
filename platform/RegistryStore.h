#pragma once
// A per-user store of keys holding named text and integer values: the program's registry.

#include <QString>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

class QByteArray;
class QJsonObject;

namespace platform {

// A failed read (missing value or wrong type) or a failed write.
class RegistryError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class RegistryValueType { None, Text, Integer };

// Keys are paths like "SOFTWARE\\ZMT\\MessageManager"; key paths and value names compare ignoring
// case. A value keeps the type it was written with: the text "3" stays text.
class RegistryStore {
public:
    // The user's own store, kept in one file (see UserStorePath).
    static std::unique_ptr<RegistryStore> UserStore();
    // A store that lives only as long as the object.
    static std::unique_ptr<RegistryStore> InMemory();
    // A store kept in the given file.
    static std::unique_ptr<RegistryStore> InFile(const QString& filePath);
    // RB_REGISTRY_FILE when set, else "RemoteBuyer/registry.json" in the user's configuration folder.
    static QString UserStorePath();

    ~RegistryStore();
    RegistryStore(const RegistryStore&) = delete;
    RegistryStore& operator=(const RegistryStore&) = delete;

    // Opens the key, creating it and any missing parent; false when it cannot be created.
    bool OpenKey(const std::string& key);
    bool KeyExists(const std::string& key);
    std::vector<std::string> ValueNames(const std::string& key);
    RegistryValueType ValueType(const std::string& key, const std::string& name);
    std::string ReadString(const std::string& key, const std::string& name);
    int32_t ReadInteger(const std::string& key, const std::string& name);
    // Writes create the key when it is missing.
    void WriteString(const std::string& key, const std::string& name, const std::string& value);
    void WriteInteger(const std::string& key, const std::string& name, int32_t value);
    // False when there was no such value.
    bool DeleteValue(const std::string& key, const std::string& name);

    // The file behind the store; empty for an in-memory store.
    const QString& FilePath() const { return filePath_; }
    // The last problem met reading the file (unreadable, or corrupt and moved aside); empty while none.
    const std::string& LoadProblem() const { return loadProblem_; }

private:
    struct Value {
        std::string name;
        RegistryValueType type = RegistryValueType::None;
        std::string text;
        int32_t integer = 0;
    };
    struct Key {
        std::string path;
        std::vector<Value> values;
    };

    explicit RegistryStore(QString filePath);

    void Refresh();
    void Load();
    static std::vector<Key> Parse(const QByteArray& content, std::string& problem);
    static bool ParseValue(const QJsonObject& object, Value& value);
    void Save() const;
    QJsonObject ToJsonObject() const;
    Key* FindKey(const std::string& key);
    Key& CreateKey(const std::string& key);
    // Finds the key in the list, or adds it and every parent it lacks.
    static Key& KeyIn(std::vector<Key>& keys, const std::string& path);
    const Value* LookUp(const std::string& key, const std::string& name);
    // The value of that type; throws when it is missing or of another type.
    const Value& Expect(const std::string& key, const std::string& name, RegistryValueType type,
                        const std::string& typeName);
    void WriteValue(const std::string& key, Value value);
    // Saves the change, or restores the keys as they were before it and throws.
    void Commit(const std::vector<Key>& before);

    QString filePath_;
    std::vector<Key> keys_;
    std::string loadProblem_;
};

} // namespace platform
