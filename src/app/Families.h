#pragma once

// Registers every device family the program carries, and the hooks that take its
// pages into the main window's own windows (the colour palette).
void RegisterFamilies();
