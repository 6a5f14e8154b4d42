#pragma once

// The headset family as the generic code sees it.

#include "pages/DeviceFamily.h"

const DeviceFamily& HeadsetFamily();
