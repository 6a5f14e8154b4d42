#pragma once

// A bar filled from the minimum to the value ("forecolor" or "foreimage"),
// with an optional text over it.

#include "uikit/CLabelUI.h"

class CProgressUI : public CLabelUI {
    Q_OBJECT
public:
    explicit CProgressUI(QWidget* parent = nullptr);
    QString GetClass() const override { return QStringLiteral("Progress"); }

    int GetMinValue() const { return m_nMin; }
    int GetMaxValue() const { return m_nMax; }
    int GetValue() const { return m_nValue; }
    void SetMinValue(int min);
    void SetMaxValue(int max);
    void SetValue(int value);
    bool IsHorizontal() const { return m_bHorizontal; }
    void SetHorizontal(bool horizontal = true);
    UIColor GetForeColor() const { return m_dwForeColor; }
    void SetForeColor(UIColor color);
    void SetForeImage(const QString& image);

    void SetAttribute(const QString& name, const QString& value) override;

protected:
    void PaintStatusImage(QPainter& painter) override;
    // The filled part of rect() for the current value.
    QRect FilledRect() const;

private:
    int m_nMin = 0;
    int m_nMax = 100;
    int m_nValue = 0;
    bool m_bHorizontal = true;
    UIColor m_dwForeColor = 0;
    QString m_sForeImage;
};
