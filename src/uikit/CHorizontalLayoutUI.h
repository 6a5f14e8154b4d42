/*
 * Places its children in one row, left to right, by passing its whole rectangle to the container's
 * linear arrangement with a horizontal orientation.
 */
#pragma once

#include "uikit/CContainerUI.h"

// Children side by side, left to right.
class CHorizontalLayoutUI : public CContainerUI {
    Q_OBJECT
public:
    explicit CHorizontalLayoutUI(QWidget* parent = nullptr) : CContainerUI(parent) {}
    QString GetClass() const override { return QStringLiteral("HorizontalLayout"); }

protected:
    void ArrangeItems(const QRect& rc) override { ArrangeLinear(rc, Qt::Horizontal); }
};
