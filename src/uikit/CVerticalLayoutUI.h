#pragma once

#include "uikit/CContainerUI.h"

// Children stacked from top to bottom.
class CVerticalLayoutUI : public CContainerUI {
    Q_OBJECT
public:
    explicit CVerticalLayoutUI(QWidget* parent = nullptr) : CContainerUI(parent) {}
    QString GetClass() const override { return QStringLiteral("VerticalLayout"); }

protected:
    void ArrangeItems(const QRect& rc) override { ArrangeLinear(rc, Qt::Vertical); }
};
