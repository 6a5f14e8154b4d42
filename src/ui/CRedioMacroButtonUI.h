#pragma once

// A macro list button; its "redioimage" is kept for the skin.

#include "uikit/CButtonUI.h"

class CRedioMacroButtonUI : public CButtonUI {
    Q_OBJECT
public:
    explicit CRedioMacroButtonUI(QWidget* parent = nullptr) : CButtonUI(parent) {}
    QString GetClass() const override { return QStringLiteral("RedioMacroButton"); }

    void SetAttribute(const QString& name, const QString& value) override {
        if (name.compare(QLatin1String("redioimage"), Qt::CaseInsensitive) == 0)
            m_sRedioImage = value;
        else
            CButtonUI::SetAttribute(name, value);
    }
    QString GetRedioImage() const { return m_sRedioImage; }

private:
    QString m_sRedioImage;
};
