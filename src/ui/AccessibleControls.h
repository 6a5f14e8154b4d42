#pragma once

// The skin's controls as assistive technologies see them (over AT-SPI on Linux):
// a role that matches what each control does, and a name and description from its
// text and tool text in the current language. A slider's or text box's name is
// given to the Qt widget inside it, which is the one that takes the keyboard.

// Installs the accessibility factory (once; needs the application object).
void InstallAccessibleControls();
