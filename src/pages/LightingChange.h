#pragma once

// The one way a page's lighting settings change, from the lighting panel or from
// another program: stored, the profile saved and applied, the lighting written into
// the device and the picture repainted.

#include "profile/ProfileRecords.h"

class DevicePage;

// The page's current settings are committed (after they were set on the page).
void CommitLighting(DevicePage& page);

// info becomes the page's lighting: the page leaves the lighting sync, the settings
// are committed and the lighting panel shows them. The same settings again do nothing.
void ChangeLighting(DevicePage& page, const LightInfo& info);
