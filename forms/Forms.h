// The vocabulary the program is written in: forms, controls, the application object,
// message boxes and system metrics.
#pragma once

#include "forms/Types.h"
#include "forms/components/Application.h"
#include "forms/components/Dialogs.h"
#include "forms/components/Form.h"
#include "forms/components/Image.h"
#include "forms/components/Layout.h"
#include "forms/components/Menus.h"
#include "forms/components/MessageBox.h"
#include "forms/components/Screen.h"
#include "forms/components/StdCtrls.h"
