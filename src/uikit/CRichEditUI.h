/*
 * Declares a multi-line text control whose text lives in a QPlainTextEdit child it creates.
 */
#pragma once

// A multi-line text box. Reports like CEditUI; Return reports "return"
// unless "wantreturn" lets it start a new line.

#include "uikit/CControlUI.h"

class QPlainTextEdit;

class CRichEditUI : public CControlUI {
    Q_OBJECT
public:
    explicit CRichEditUI(QWidget* parent = nullptr);
    QString GetClass() const override { return QStringLiteral("RichEdit"); }

    QString GetText() const override;
    void SetText(const QString& text) override;
    bool IsReadOnly() const;
    void SetReadOnly(bool readOnly);
    bool IsWantReturn() const { return m_bWantReturn; }
    void SetWantReturn(bool want) { m_bWantReturn = want; }
    void SetLimitText(int chars) { m_nLimit = chars; }
    QPlainTextEdit* GetTextEdit() const { return m_pEdit; }

    void SetAttribute(const QString& name, const QString& value) override;
    void SetEnabled(bool enabled = true) override;
    void OnDPIChanged() override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnTextChanged();
    QPlainTextEdit* m_pEdit;
    bool m_bWantReturn = false;
    // The most characters the user may leave; 0 means no limit.
    int m_nLimit = 0;
    // Above zero while code changes the text, so OnTextChanged sends nothing.
    int m_iProgrammatic = 0;
};
