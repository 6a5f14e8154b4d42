#pragma once

// A one-line text box. The user's typing reports "textchanged", Return
// "return", gaining and losing focus "setfocus" and "killfocus". With
// "numberonly" only digits can be typed; "minnum"/"maxnum" pull a typed
// number into range when the box loses focus (before "killfocus").

#include "uikit/CControlUI.h"

class QLineEdit;

class CEditUI : public CControlUI {
    Q_OBJECT
public:
    explicit CEditUI(QWidget* parent = nullptr);
    QString GetClass() const override { return QStringLiteral("Edit"); }

    QString GetText() const override;
    void SetText(const QString& text) override;
    int GetMaxChar() const;
    void SetMaxChar(int max);
    bool IsNumberOnly() const { return m_bNumberOnly; }
    void SetNumberOnly(bool numberOnly);
    // A range with min > max (the default) leaves numbers unclamped.
    void SetMinNumber(int min) { m_nMinNumber = min; }
    void SetMaxNumber(int max) { m_nMaxNumber = max; }
    int GetMinNumber() const { return m_nMinNumber; }
    int GetMaxNumber() const { return m_nMaxNumber; }
    bool IsReadOnly() const;
    void SetReadOnly(bool readOnly);
    void SetPasswordMode(bool password);
    // Placeholder text (a text key when the control uses resource texts).
    void SetTipValue(const QString& tip);
    QLineEdit* GetLineEdit() const { return m_pEdit; }

    void SetAttribute(const QString& name, const QString& value) override;
    void SetEnabled(bool enabled = true) override;
    void RetranslateText() override;
    void OnDPIChanged() override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ClampNumber();
    QLineEdit* m_pEdit;
    bool m_bNumberOnly = false;
    int m_nMinNumber = 1;
    int m_nMaxNumber = 0;
    QString m_sTipValue;
};
