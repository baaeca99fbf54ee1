#pragma once
// Writes a component's table as C++: the data rows, the typed events, and one receive and one
// send method per message, each a single call of the shared template.

#include "tools/catalogue_gen/CatalogueTable.h"

#include <ostream>
#include <string>

namespace catalogue_gen {

// BaseName names the generated files (BaseName.h, BaseName.cpp); TableName the source table.
void WriteHeader(const Table& T, const std::string& TableName, std::ostream& Out);
void WriteSource(const Table& T, const std::string& TableName, const std::string& BaseName, std::ostream& Out);

} // namespace catalogue_gen
