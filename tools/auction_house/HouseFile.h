#pragma once
// Reading the house's files: each error names the file and the entry it is about.

#include <QJsonObject>

#include <cstdint>
#include <string>

namespace auction_house {

// The file's text; throws std::runtime_error when it cannot be read.
std::string ReadWholeFile(const std::string& Path);
// The top object of a JSON text; throws std::runtime_error naming Source when it is none.
QJsonObject ParseJsonObject(const std::string& Json, const std::string& Source);

// Values of an object's keys. Each throws std::runtime_error with Where and the key when the
// value is there but of another type, or missing where no default is given.
std::string JsonText(const QJsonObject& Object, const char* Key, const std::string& Where);
std::string JsonText(const QJsonObject& Object, const char* Key, const std::string& Where, const std::string& Default);
int32_t JsonInt(const QJsonObject& Object, const char* Key, const std::string& Where);
int32_t JsonInt(const QJsonObject& Object, const char* Key, const std::string& Where, int32_t Default);
bool JsonBool(const QJsonObject& Object, const char* Key, const std::string& Where, bool Default);

} // namespace auction_house
