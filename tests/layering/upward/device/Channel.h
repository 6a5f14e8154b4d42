#pragma once
// A low module reaching up: the check must refuse this tree.
#include "pages/Page.h"
