#pragma once

// The headset family as the generic code sees it (its page is still to come).

#include "pages/DeviceFamily.h"

const DeviceFamily& HeadsetFamily();
