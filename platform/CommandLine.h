#pragma once
// The program's command line as the rest of the system reads it: parameter 0 is the program path.

#include <string>
#include <vector>

namespace platform {

// Set once from main(); tests set their own parameters.
void SetCommandLine(std::vector<std::string> arguments);
// Number of parameters after the program path.
int ParamCount();
// Parameter i (0 is the program path); empty for a bad index.
std::string ParamStr(int i);

} // namespace platform
