// The standard dialog controls, for the program's units in one include.
#pragma once

#include "forms/components/Bevel.h"
#include "forms/components/Button.h"
#include "forms/components/ComboBox.h"
#include "forms/components/GroupBox.h"
#include "forms/components/ImageList.h"
#include "forms/components/Label.h"
#include "forms/components/LabeledEdit.h"
#include "forms/components/RadioButton.h"
