// The settings file object (being written).
#include "forms/IniFiles.h"
