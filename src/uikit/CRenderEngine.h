#pragma once

// Drawing helpers for controls: colours, frames, texts and the skin's image
// strings. An image string is either a file or resource name, or key='value'
// pairs: file, res, restype, dest, source, corner, mask, fade, hole, xtiled,
// ytiled, hsl (left,top,right,bottom rectangles relative to the control).

#include "uikit/UIDefines.h"

#include <QMargins>
#include <QRect>
#include <QString>

class CPaintManagerUI;
class QPainter;

struct TDrawInfo {
    QString sImageName;
    QRect rcDest;   // empty: the whole item
    QRect rcSource; // empty: the whole image
    QMargins rcCorner;
    DWORD dwMask = 0;
    bool bHasMask = false;
    int uFade = 255;
    bool bHole = false;
    bool bTiledX = false;
    bool bTiledY = false;
};

class CRenderEngine {
public:
    static TDrawInfo ParseImageString(const QString& image, const QString& modify = {});

    static void DrawColor(QPainter& p, const QRect& rc, DWORD color);
    static void DrawRect(QPainter& p, const QRect& rc, int size, DWORD color);
    static void DrawRoundRect(QPainter& p, const QRect& rc, int size, int width, int height,
                              DWORD color);
    static void DrawLine(QPainter& p, QPoint from, QPoint to, int size, DWORD color);
    // style: Qt::Alignment flags, optionally with Qt::TextWordWrap; font: font index.
    static void DrawTextW(QPainter& p, CPaintManagerUI* manager, const QRect& rc,
                          const QString& text, DWORD color, int font, int style);
    static void DrawHtmlText(QPainter& p, CPaintManagerUI* manager, const QRect& rc,
                             const QString& html, DWORD color, int font, int style);
    static bool DrawImage(QPainter& p, CPaintManagerUI* manager, const QRect& rcItem,
                          const QRect& rcPaint, const TDrawInfo& info);
    // tint: paint the image's shape in tintColor (0x00BBGGRR, red in the low byte)
    // with tintAlpha instead of its own colours, e.g. a light spot.
    static bool DrawImageString(QPainter& p, CPaintManagerUI* manager, const QRect& rcItem,
                                const QRect& rcPaint, const QString& image,
                                const QString& modify = {}, DWORD tintColor = 0,
                                BYTE tintAlpha = 255, bool tint = false);
};
