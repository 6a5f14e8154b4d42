#pragma once

// The mouse pad family as the generic code sees it.

#include "pages/DeviceFamily.h"

const DeviceFamily& MousePadFamily();
