#pragma once
// The program's own version: the values of its version resource, the version text shown in
// captions, the about box and the start-up dialog, and the number the login sends.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class QWidget;

namespace client {

// A version resource: its translation (language and code page) and its string values by key.
struct TVersionResource {
    uint16_t Language = 0;
    uint16_t CodePage = 0;
    std::vector<std::pair<std::string, std::string>> Strings;
};

// The resource the build gives the program: file version 2.0.0.1 (from the project's version),
// language 0x0813 with code page 0x04E4.
const TVersionResource& ProgramVersionResource();

// The values found for "FileVersion", "FileDescription", "LegalCopyright", "Comments",
// "CompanyName", "InternalName", "LegalTrademarks", "OriginalFilename", "ProductName" and
// "ProductVersion", in that order (a missing key is skipped), then the translation's language
// name; empty without a resource (nullptr).
std::vector<std::string> GetVersionInfo(const TVersionResource* Resource = &ProgramVersionResource());

// The version text: the first value of GetVersionInfo, or "--" when there is none.
std::string GetAppVersion(const TVersionResource* Resource = &ProgramVersionResource());

// The number sent as the application version: the version text's "." removed, read as an
// integer; 1000 when that is no number ("2.0.0.1" gives 2001, "--" gives 1000).
int32_t ApplicationVersionOf(const std::string& VersionText);

// Appends " [" + the version text + "] " to the window's caption.
void SetVersionCaption(QWidget& Form);

} // namespace client
