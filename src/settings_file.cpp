// Where the settings file is: beside the running program file, whatever its name.
#include "src/settings_file.h"

#include "forms/FileSystem.h"
#include "forms/SysUtils.h"

std::string SettingsFilePath() {
  return forms::ExtractFilePath(forms::RunningProgramPath()) + "orvanta.ini";
}
