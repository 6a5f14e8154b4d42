#pragma once

// The program-wide news of a background change: the skin frame publishes the
// user's choice, and every window that registered a receiver applies it.

#include "uikit/ObserverImpl.h"
#include "uikit/UIDefines.h"

#include <QString>

struct SkinChangedParam {
    bool bColor = false; // true: a plain colour; false: a picture
    DWORD bkcolor = 0;   // 0xAARRGGBB, used for a colour
    QString bgimage;     // skin image name or file path, used for a picture
};

using SkinChangeObserver = ObserverImpl<int, SkinChangedParam>;
using SkinChangeReceiver = ReceiverImpl<int, SkinChangedParam>;

// The one subject of the program, made on first use and kept until the end.
SkinChangeObserver& SkinChangeSubject();
