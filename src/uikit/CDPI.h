#pragma once

// A window's DPI: layouts are written for 96 DPI and scaled by this object.

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

class CDPI {
public:
    static constexpr int kDefaultDPI = 96;

    // True for the DPI values a window accepts (48 to 192 in steps of 24).
    static bool IsSupportedDPI(int dpi);

    int GetDPI() const { return m_dpi; }
    // Takes a supported value and returns true; anything else leaves the DPI as it is.
    bool SetScale(int dpi);
    int GetScale() const { return m_dpi * 100 / kDefaultDPI; }

    int Scale(int value) const;
    QSize Scale(QSize size) const;
    QPoint Scale(QPoint point) const;
    QRect Scale(const QRect& rect) const;
    QMargins Scale(const QMargins& margins) const;

private:
    int m_dpi = kDefaultDPI;
};
