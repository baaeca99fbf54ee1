#pragma once
// The language tables of the program's forms and data modules. Each call makes a fresh table with
// its first language active.

#include "client/text/MultiLang.h"

namespace client {

// The clock data module's texts: French, English, Polish, French again and Dutch.
TMultiLang KlokDataModTexts();
// The windows' tables: French, English, German and Spanish.
TMultiLang ConnectTexts();
TMultiLang StartupTexts();
TMultiLang HoofdSchermTexts();

} // namespace client
