#pragma once

// The mouse family as the generic code sees it.

#include "pages/DeviceFamily.h"

const DeviceFamily& MouseFamily();
