#pragma once

// How the desktop knows the program: the launcher's file name (also the Wayland
// application id), the window class that the launcher's StartupWMClass names, and
// the titles of its windows other than the main one.

#include <QString>

namespace tivrel {

constexpr char kDesktopId[] = "org.tivrel.Tivrel";
// The X11 window class: the application name, which Qt gives as WM_CLASS.
constexpr char kApplicationName[] = "tivrel";
constexpr char kProgramTitle[] = "Tivrel";

// "Tivrel — About": a dialog's title, named after what it is for.
inline QString WindowCaption(const char* what) {
    return QString::fromLatin1(kProgramTitle) + QStringLiteral(" \u2014 ") +
           QString::fromUtf8(what);
}

} // namespace tivrel
