#include "client/settings/Instellingen.h"

#include "platform/RegistryStore.h"

#include <array>
#include <optional>
#include <vector>

namespace client {

namespace {

const char* const kNotStorable = "This DataType can not be stored in the registry";
const char* const kCurrentUser = "HKEY_CURRENT_USER";
const std::array<const char*, 6> kOtherRoots = {"HKEY_CLASSES_ROOT",     "HKEY_LOCAL_MACHINE",  "HKEY_USERS",
                                                "HKEY_PERFORMANCE_DATA", "HKEY_CURRENT_CONFIG", "HKEY_DYN_DATA"};

// Only segments that a "\" ends: "A\\\\B\\C" gives A and B.
std::vector<std::string> PathSegments(const std::string& Path)
{
    std::vector<std::string> segments;
    std::string segment;
    for (const char c : Path) {
        if (c != '\\') {
            segment += c;
        } else if (!segment.empty()) {
            segments.push_back(std::move(segment));
            segment.clear();
        }
    }
    return segments;
}

// The store's key for a predefined root name; none for any other segment.
std::optional<std::string> RootKey(const std::string& Segment)
{
    if (Segment == kCurrentUser) return std::string();
    for (const char* root : kOtherRoots)
        if (Segment == root) return Segment;
    return std::nullopt;
}

} // namespace

TInstellingen::TInstellingen(platform::RegistryStore& Store, const std::string& Path) : store_(Store)
{
    OpenPath(Path);
}

bool TInstellingen::OpenPath(const std::string& Path)
{
    const std::vector<std::string> segments = PathSegments(Path);
    if (segments.empty()) return false;
    auto next = segments.begin();
    const std::optional<std::string> root = RootKey(*next);
    if (root) ++next;
    key_ = root.value_or(std::string());
    for (; next != segments.end(); ++next) {
        const std::string subkey = key_.empty() ? *next : key_ + '\\' + *next;
        if (!store_.OpenKey(subkey)) return false;
        key_ = subkey;
    }
    return true;
}

TRegValue TInstellingen::ReadValue(const std::string& Name)
{
    switch (store_.ValueType(key_, Name)) {
    case platform::RegistryValueType::None: return std::monostate();
    case platform::RegistryValueType::Text: return store_.ReadString(key_, Name);
    case platform::RegistryValueType::Integer: return store_.ReadInteger(key_, Name);
    }
    throw platform::RegistryError("Registry value \"" + Name + "\" is of a type that cannot be read");
}

void TInstellingen::WriteValue(const std::string& Name, const TRegValue& Value)
{
    if (const auto* number = std::get_if<int32_t>(&Value)) {
        store_.WriteInteger(key_, Name, *number);
    } else if (const auto* flag = std::get_if<bool>(&Value)) {
        store_.WriteInteger(key_, Name, *flag ? 1 : 0);
    } else if (const auto* text = std::get_if<std::string>(&Value)) {
        store_.WriteString(key_, Name, *text);
    } else {
        // Null, and floats: the store holds texts and integers only.
        throw platform::RegistryError(kNotStorable);
    }
}

} // namespace client
