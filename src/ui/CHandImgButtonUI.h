#pragma once

// A button with a picture ("handimage") drawn over its status image. It
// reports "msenter" and "msleave" as the pointer comes and goes.

#include "uikit/CButtonUI.h"

class CHandImgButtonUI : public CButtonUI {
    Q_OBJECT
public:
    explicit CHandImgButtonUI(QWidget* parent = nullptr) : CButtonUI(parent) {}
    QString GetClass() const override { return QStringLiteral("HandImgButton"); }

    void SetAttribute(const QString& name, const QString& value) override;

    QString GetHandImage() const { return m_sHandImage; }
    void SetHandImage(const QString& image);
    QString GetDeleteNormalImage() const { return m_sDeleteNormalImage; }
    QString GetDeleteHotImage() const { return m_sDeleteHotImage; }

protected:
    void PaintStatusImage(QPainter& painter) override;

private:
    QString m_sHandImage;
    QString m_sDeleteNormalImage;
    QString m_sDeleteHotImage;
};
