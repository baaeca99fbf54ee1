#pragma once
// The message settings table that a controller sends with "_CMI": one line per message definition,
// eight fields each followed by the byte 0xC9, every line ended by CR LF.

#include <string>

namespace zmt {

class TZMTMessageManager;
class TZMTMessageGroupCollection;

// The table of every definition of every group, in order.
std::string MessageSettingsTable(const TZMTMessageGroupCollection& Groups);
// Gives each listed definition (found by its trigger) its settings, line by line; a field that is
// not a number or not a known code throws, and the lines before it stay applied.
void ApplyMessageSettings(TZMTMessageManager& Manager, const std::string& Table);

} // namespace zmt
