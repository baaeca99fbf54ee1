/*
 * Reads a file into text, parses the text into a JSON object and takes typed values out of it by
 * key. The readers with and without a default share the same type checks, so a default stands in
 * only for an absent key, never for a wrong value. Failures leave as std::runtime_error.
 */
#include "tools/auction_house/HouseFile.h"

#include "platform/Latin1.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <stdexcept>

namespace auction_house {

namespace {

// With Where "clock 3" and Key "speed" the text reads: clock 3: "speed" is missing.
[[noreturn]] void Fail(const std::string& Where, const char* Key, const char* What)
{
    throw std::runtime_error(Where + ": \"" + Key + "\" " + What);
}

// Only an absent key is undefined. An explicit null passes here and is refused by the type check
// that follows.
QJsonValue Required(const QJsonObject& Object, const char* Key, const std::string& Where)
{
    QJsonValue value = Object.value(QLatin1String(Key));
    if (value.isUndefined()) Fail(Where, Key, "is missing");
    return value;
}

std::string TextOf(const QJsonValue& Value, const char* Key, const std::string& Where)
{
    if (!Value.isString()) Fail(Where, Key, "is not a text");
    // The clock system's texts are single bytes.
    return platform::ToLatin1(Value.toString());
}

// Accepts 12 and 12.0, refuses 12.5 and 2147483648. The range is tested before the cast because
// converting a double that does not fit is undefined.
int32_t IntOf(const QJsonValue& Value, const char* Key, const std::string& Where)
{
    const double number = Value.toDouble(0.5);
    if (!Value.isDouble() || number != std::floor(number) || number < std::numeric_limits<int32_t>::min() ||
        number > std::numeric_limits<int32_t>::max())
        Fail(Where, Key, "is not a whole number");
    return static_cast<int32_t>(number);
}

} // namespace

std::string ReadWholeFile(const std::string& Path)
{
    // Binary mode keeps line ends as they are, so the offset in a parse error counts the file's
    // own bytes.
    std::ifstream file(Path, std::ios::binary);
    if (!file) throw std::runtime_error("cannot read " + Path);
    std::ostringstream text;
    // An empty file sets the fail bit of the text stream here, but the result is still an empty
    // string.
    text << file.rdbuf();
    return text.str();
}

QJsonObject ParseJsonObject(const std::string& Json, const std::string& Source)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(Json), &error);
    if (error.error != QJsonParseError::NoError)
        throw std::runtime_error(Source + ": " + error.errorString().toStdString() + " at offset " +
                                 std::to_string(error.offset));
    // Valid JSON with an array at the top ends here.
    if (!document.isObject()) throw std::runtime_error(Source + ": not a JSON object");
    return document.object();
}

std::string JsonText(const QJsonObject& Object, const char* Key, const std::string& Where)
{
    return TextOf(Required(Object, Key, Where), Key, Where);
}

std::string JsonText(const QJsonObject& Object, const char* Key, const std::string& Where, const std::string& Default)
{
    const QJsonValue value = Object.value(QLatin1String(Key));
    // The default is returned as given, without the conversion to single bytes that TextOf makes.
    return value.isUndefined() ? Default : TextOf(value, Key, Where);
}

int32_t JsonInt(const QJsonObject& Object, const char* Key, const std::string& Where)
{
    return IntOf(Required(Object, Key, Where), Key, Where);
}

int32_t JsonInt(const QJsonObject& Object, const char* Key, const std::string& Where, int32_t Default)
{
    const QJsonValue value = Object.value(QLatin1String(Key));
    return value.isUndefined() ? Default : IntOf(value, Key, Where);
}

bool JsonBool(const QJsonObject& Object, const char* Key, const std::string& Where, bool Default)
{
    const QJsonValue value = Object.value(QLatin1String(Key));
    if (value.isUndefined()) return Default;
    // Numbers and texts such as 1 or "true" are refused, not converted.
    if (!value.isBool()) Fail(Where, Key, "is not true or false");
    return value.toBool();
}

} // namespace auction_house
