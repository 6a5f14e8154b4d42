#pragma once

// A list row that frames itself while the pointer is over it, in the list's
// hot item colour, instead of filling.

#include "uikit/CListUI.h"

class CCloudShareListItemUI : public CListContainerElementUI {
    Q_OBJECT
public:
    explicit CCloudShareListItemUI(QWidget* parent = nullptr) : CListContainerElementUI(parent) {}
    QString GetClass() const override { return QStringLiteral("CloudShareListItemUI"); }

protected:
    void PaintBkColor(QPainter& painter) override;
    void PaintBorder(QPainter& painter) override;
};
