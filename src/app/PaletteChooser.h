#pragma once

// Pages that let the user pick a colour outside the lighting panel (the mouse's DPI
// stage colours) pick it in the main window's colour palette.
void InstallPaletteChooser();
