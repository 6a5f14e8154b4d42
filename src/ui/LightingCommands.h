#pragma once

// What the main window does with the lighting panel's notifications, on the
// selected page: read the page's settings, change them, give them back, save the
// profile, apply it, write the lighting into the device and redraw the picture.
// Every family's page goes through the same chain.

#include "pages/CLightControlUI.h"

class DevicePage;

namespace LightingCommands {

// Where a change comes from. Whether it takes the page out of lighting sync is
// data (LeavesSync), so that the sync feature only reads it.
enum class Trigger {
    Mode,
    Brightness,
    Speed,
    Direction,
    MultiColour,
    Swatch,
    Palette,
    ColourEdit,
    AlternateMode,
    CustomGroup,
};
bool LeavesSync(Trigger trigger);

CLightControlUI* PanelOf(DevicePage* page);

void OnModeSelected(DevicePage* page);
void OnBrightness(DevicePage* page);
void OnSpeed(DevicePage* page);
// flag 1: "deng_FXL_check", 0: "deng_FXR_check" (only when the option is selected).
void OnDirection(DevicePage* page, int flag);
void OnMultiColour(DevicePage* page);
void OnSwatch(DevicePage* page, int n);
void OnPaletteChanged(DevicePage* page);
void OnColourEdit(DevicePage* page);
void OnAlternateMode(DevicePage* page);
void OnCustomGroup(DevicePage* page);

// Music mode: the panel's settings read back (with or without the shown colour).
void OnAudioRead(DevicePage* page, bool takeColour);
void OnAudioPalette(DevicePage* page);
void OnAudioEdit(DevicePage* page);
void OnAudioSwatch(DevicePage* page, int n);
// The music background goes black; the foreground stays.
void OnCloseBackground(DevicePage* page);

} // namespace LightingCommands
