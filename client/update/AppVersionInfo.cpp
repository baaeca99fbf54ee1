/*
 * Turns the program's version resource into the texts and the number that stand for its version.
 * The resource is a constant built in code; GetVersionInfo flattens it into an ordered list,
 * GetAppVersion takes the front of that list, and the window caption is made from that text.
 * ApplicationVersionOf works on a text alone, the "--" fallback included. Missing data ends in a
 * fallback text or number, not in an error.
 */
#include "client/update/AppVersionInfo.h"

#include "client/AppVersionConfig.h"

#include "platform/Latin1.h"
#include "platform/WholeNumber.h"

#include <QLocale>
#include <QWidget>

#include <algorithm>
#include <array>

namespace client {
namespace {

// The order is part of the result: GetAppVersion takes the first value found, so "FileVersion"
// must stay in front.
const std::array<const char*, 10> kVersionKeys = {
    "FileVersion",  "FileDescription", "LegalCopyright",   "Comments",    "CompanyName",
    "InternalName", "LegalTrademarks", "OriginalFilename", "ProductName", "ProductVersion",
};

// The languages of a translation entry that the program may meet, by their Windows number.
struct LanguageOf {
    uint16_t Number;
    QLocale::Language Language;
    QLocale::Territory Territory;
};
const LanguageOf kLanguages[] = {
    {0x0413, QLocale::Dutch, QLocale::Netherlands},    {0x0813, QLocale::Dutch, QLocale::Belgium},
    {0x040C, QLocale::French, QLocale::France},        {0x080C, QLocale::French, QLocale::Belgium},
    {0x0409, QLocale::English, QLocale::UnitedStates},
};

// The name the system gives a language number, "Dutch (Belgium)" for 0x0813.
std::string LanguageName(uint16_t Number)
{
    const auto* found = std::find_if(std::begin(kLanguages), std::end(kLanguages),
                                     [Number](const LanguageOf& l) { return l.Number == Number; });
    if (found == std::end(kLanguages)) return "Language Neutral";
    return platform::ToLatin1(QLocale::languageToString(found->Language) + " (" +
                              QLocale::territoryToString(found->Territory) + ")");
}

} // namespace

const TVersionResource& ProgramVersionResource()
{
    // Built on the first call and kept until the program ends, so the pointer that the default
    // arguments take stays valid. It fills six of the ten keys, which makes a list of seven
    // entries with the language name.
    static const TVersionResource resource{0x0813,
                                           0x04E4,
                                           {
                                               {"FileVersion", kFileVersionText},
                                               {"FileDescription", "Remote buyer client"},
                                               {"InternalName", kProgramName},
                                               {"OriginalFilename", kProgramName},
                                               {"ProductName", kProgramName},
                                               {"ProductVersion", kFileVersionText},
                                           }};
    return resource;
}

std::vector<std::string> GetVersionInfo(const TVersionResource* Resource)
{
    std::vector<std::string> list;
    if (Resource == nullptr) return list;
    for (const char* key : kVersionKeys) {
        const auto found = std::find_if(Resource->Strings.begin(), Resource->Strings.end(),
                                        [key](const auto& entry) { return entry.first == key; });
        if (found != Resource->Strings.end()) list.push_back(found->second);
    }
    // The language name alone is no version: adding it to an empty list would make GetAppVersion
    // return it instead of "--".
    if (!list.empty()) list.push_back(LanguageName(Resource->Language));
    return list;
}

std::string GetAppVersion(const TVersionResource* Resource)
{
    const std::vector<std::string> list = GetVersionInfo(Resource);
    return list.empty() ? "--" : list.front();
}

int32_t ApplicationVersionOf(const std::string& VersionText)
{
    std::string digits = VersionText;
    std::erase(digits, '.');
    // A text without digits, or a number too large for int32_t, falls back to 1000.
    return platform::WholeNumber<int32_t>(digits).value_or(1000);
}

void SetVersionCaption(QWidget& Form)
{
    // The text is added to the present caption, so a second call on the same window adds it twice.
    Form.setWindowTitle(Form.windowTitle() + " [" + platform::FromLatin1(GetAppVersion()) + "] ");
}

} // namespace client
