#pragma once
#include "device/Channel.h"
