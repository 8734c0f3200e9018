// Where the settings file is: beside the running program file, whatever its name.
#pragma once

#include <string>

// The folder of the running program file (trailing separator kept) + "orvanta.ini", built
// anew for each use.
std::string SettingsFilePath();
