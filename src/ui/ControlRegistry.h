#pragma once

// The program's own control classes, registered with the control factory at
// start-up in table order. Each row names the class and how to create it;
// adding a class means adding a row.

#include "uikit/CControlFactory.h"

#include <span>

struct ControlClassRow {
    const char* className; // "CDeviceKeyButtonUI" or the skin's name of the class
    CreateClass create;
};

// The rows, in registration order.
std::span<const ControlClassRow> ControlClassTable();
// Registers every row and the registered families' pages; returns how many.
int RegisterControlClasses(CControlFactory* factory);
