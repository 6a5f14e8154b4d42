/*
 * Wraps a horizontal QSlider that fills the control, with a range of 0 to 100 until changed. User
 * changes become notifications carrying the value. Changes made from code run under QuietScope on
 * m_iProgrammatic and are not reported.
 */
#include "uikit/CSliderUI.h"

#include "uikit/QuietScope.h"
#include "uikit/UIAttributes.h"

#include <QSlider>

CSliderUI::CSliderUI(QWidget* parent)
    : CControlUI(parent), m_pSlider(new QSlider(Qt::Horizontal, this)) {
    m_pSlider->setRange(0, 100);
    m_pSlider->setCursor(Qt::PointingHandCursor);
    connect(m_pSlider, &QSlider::valueChanged, this, [this](int v) { OnValueChanged(v); });
    connect(m_pSlider, &QSlider::sliderReleased, this, [this] { OnReleased(); });
}

int CSliderUI::GetValue() const {
    return m_pSlider->value();
}

void CSliderUI::SetValue(int value) {
    QuietScope quiet(m_iProgrammatic);
    m_pSlider->setValue(value);
}

int CSliderUI::GetMinValue() const {
    return m_pSlider->minimum();
}
int CSliderUI::GetMaxValue() const {
    return m_pSlider->maximum();
}

// Quiet because a new bound can clamp the current value, which makes QSlider emit valueChanged.
void CSliderUI::SetMinValue(int min) {
    QuietScope quiet(m_iProgrammatic);
    m_pSlider->setMinimum(min);
}

void CSliderUI::SetMaxValue(int max) {
    QuietScope quiet(m_iProgrammatic);
    m_pSlider->setMaximum(max);
}

int CSliderUI::GetChangeStep() const {
    return m_pSlider->singleStep();
}

void CSliderUI::SetChangeStep(int step) {
    // Steps below 1 become 1, and Page Up/Down move by the same amount as the arrow keys.
    m_pSlider->setSingleStep(qMax(1, step));
    m_pSlider->setPageStep(qMax(1, step));
}

bool CSliderUI::IsHorizontal() const {
    return m_pSlider->orientation() == Qt::Horizontal;
}

void CSliderUI::SetHorizontal(bool horizontal) {
    m_pSlider->setOrientation(horizontal ? Qt::Horizontal : Qt::Vertical);
}

void CSliderUI::SetAttribute(const QString& name, const QString& value) {
    const QString n = name.toLower();
    if (n == QLatin1String("min"))
        SetMinValue(value.toInt());
    else if (n == QLatin1String("max"))
        SetMaxValue(value.toInt());
    else if (n == QLatin1String("value"))
        SetValue(value.toInt());
    else if (n == QLatin1String("step"))
        SetChangeStep(value.toInt());
    else if (n == QLatin1String("hor"))
        SetHorizontal(UIAttr::ParseBool(value));
    else
        CControlUI::SetAttribute(name, value);
}

void CSliderUI::SetEnabled(bool enabled) {
    CControlUI::SetEnabled(enabled);
    m_pSlider->setEnabled(enabled);
}

void CSliderUI::resizeEvent(QResizeEvent* event) {
    CControlUI::resizeEvent(event);
    m_pSlider->setGeometry(rect());
}

void CSliderUI::OnValueChanged(int value) {
    if (m_iProgrammatic > 0)
        return;
    // While the handle is dragged, each step reports a move. Keys, clicks and the wheel report a
    // final change.
    if (m_pSlider->isSliderDown())
        SendNotify(DUI_MSGTYPE_VALUECHANGED_MOVE, static_cast<WPARAM>(value));
    else
        SendNotify(DUI_MSGTYPE_VALUECHANGED, static_cast<WPARAM>(value));
}

// Release reports the value where the drag stopped as a final change, after the moves.
void CSliderUI::OnReleased() {
    if (m_iProgrammatic == 0)
        SendNotify(DUI_MSGTYPE_VALUECHANGED, static_cast<WPARAM>(m_pSlider->value()));
}
