#pragma once

// The keyboard family as the generic code sees it.

#include "pages/DeviceFamily.h"

const DeviceFamily& KeyboardFamily();
