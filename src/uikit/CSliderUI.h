#pragma once

// A slider. Dragging reports "movevaluechanged" at each step and
// "valuechanged" on release; clicks, keys and the wheel report
// "valuechanged". SetValue by the program reports nothing.

#include "uikit/CControlUI.h"

class QSlider;

class CSliderUI : public CControlUI {
    Q_OBJECT
public:
    explicit CSliderUI(QWidget* parent = nullptr);
    QString GetClass() const override { return QStringLiteral("Slider"); }

    int GetValue() const;
    void SetValue(int value);
    int GetMinValue() const;
    int GetMaxValue() const;
    void SetMinValue(int min);
    void SetMaxValue(int max);
    int GetChangeStep() const;
    void SetChangeStep(int step);
    bool IsHorizontal() const;
    void SetHorizontal(bool horizontal);
    // The Qt slider inside (for styling and tests).
    QSlider* GetSlider() const { return m_pSlider; }

    void SetAttribute(const QString& name, const QString& value) override;
    void SetEnabled(bool enabled = true) override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void OnValueChanged(int value);
    void OnReleased();
    QSlider* m_pSlider;
    int m_iProgrammatic = 0;
};
