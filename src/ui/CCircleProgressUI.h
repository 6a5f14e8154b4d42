#pragma once

// A progress shown as a ring: the background colour as a full disc, the
// foreground colour as a pie from the bottom, clockwise, then a white disc
// 10 pixels inside that leaves a ring.

#include "uikit/CProgressUI.h"

class CCircleProgressUI : public CProgressUI {
    Q_OBJECT
public:
    explicit CCircleProgressUI(QWidget* parent = nullptr) : CProgressUI(parent) {}
    QString GetClass() const override { return QStringLiteral("CircleProgress"); }

    // Whole degrees of the ring the value fills, 0 to 360.
    int SweepDegrees() const;

protected:
    void PaintBkColor(QPainter& painter) override;
    void PaintStatusImage(QPainter& painter) override;
};
