#pragma once

// A text (plain or simple HTML with "showhtml") in the control's font and colour.

#include "uikit/CControlUI.h"

class CLabelUI : public CControlUI {
    Q_OBJECT
public:
    explicit CLabelUI(QWidget* parent = nullptr) : CControlUI(parent) {}
    QString GetClass() const override { return QStringLiteral("Label"); }

    bool IsShowHtml() const { return m_bShowHtml; }
    void SetShowHtml(bool html = true);
    void SetAttribute(const QString& name, const QString& value) override;

protected:
    void PaintText(QPainter& painter) override;
    // The colour the text is drawn in now (state-dependent in derived controls).
    virtual QColor PaintTextColor() const { return CurrentTextColor(); }

private:
    bool m_bShowHtml = false;
};
