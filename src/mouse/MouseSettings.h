#pragma once

// The mouse's settings for other programs (the device API): DPI stages, the active
// stage, the report rate and the lighting, each changed through the page's own steps.

#include "pages/DeviceSettings.h"

const DeviceSettingTable& MouseSettings();
