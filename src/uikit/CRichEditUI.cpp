/*
 * Wraps a QPlainTextEdit that fills the control. Focus changes and Return presses are passed on as
 * control notifications, and user edits are reported as textchanged. Text set from code runs under
 * QuietScope on m_iProgrammatic, the counter OnTextChanged checks, so only user edits are
 * reported.
 */
#include "uikit/CRichEditUI.h"

#include "uikit/QuietScope.h"
#include "uikit/UIAttributes.h"

#include <QKeyEvent>
#include <QPlainTextEdit>

CRichEditUI::CRichEditUI(QWidget* parent) : CControlUI(parent), m_pEdit(new QPlainTextEdit(this)) {
    m_pEdit->setFrameShape(QFrame::NoFrame);
    m_pEdit->installEventFilter(this);
    connect(m_pEdit, &QPlainTextEdit::textChanged, this, [this] { OnTextChanged(); });
}

QString CRichEditUI::GetText() const {
    return m_pEdit->toPlainText();
}

void CRichEditUI::SetText(const QString& text) {
    CControlUI::SetText(text);
    QuietScope quiet(m_iProgrammatic);
    // When the text is a resource key, the edit shows the base class's resolved text instead of
    // the raw key.
    m_pEdit->setPlainText(IsResourceText() ? CControlUI::GetText() : text);
}

bool CRichEditUI::IsReadOnly() const {
    return m_pEdit->isReadOnly();
}

void CRichEditUI::SetReadOnly(bool readOnly) {
    m_pEdit->setReadOnly(readOnly);
}

void CRichEditUI::SetAttribute(const QString& name, const QString& value) {
    const QString n = name.toLower();
    if (n == QLatin1String("readonly"))
        SetReadOnly(UIAttr::ParseBool(value));
    else if (n == QLatin1String("wantreturn"))
        SetWantReturn(UIAttr::ParseBool(value));
    else if (n == QLatin1String("maxchar"))
        SetLimitText(value.toInt());
    else
        CControlUI::SetAttribute(name, value);
}

void CRichEditUI::SetEnabled(bool enabled) {
    CControlUI::SetEnabled(enabled);
    m_pEdit->setEnabled(enabled);
}

void CRichEditUI::OnDPIChanged() {
    CControlUI::OnDPIChanged();
    m_pEdit->setFont(GetPaintFont());
}

void CRichEditUI::resizeEvent(QResizeEvent* event) {
    CControlUI::resizeEvent(event);
    m_pEdit->setGeometry(rect());
}

void CRichEditUI::OnTextChanged() {
    if (m_iProgrammatic > 0)
        return;
    // A limit of 0 or less allows any length. Longer input is cut: with limit 5, 'abcdefg' leaves
    // 'abcde' with the cursor at the end. The cut itself raises no second report.
    if (m_nLimit > 0 && m_pEdit->toPlainText().size() > m_nLimit) {
        QuietScope quiet(m_iProgrammatic);
        m_pEdit->setPlainText(m_pEdit->toPlainText().left(m_nLimit));
        m_pEdit->moveCursor(QTextCursor::End);
    }
    SendNotify(DUI_MSGTYPE_TEXTCHANGED);
}

bool CRichEditUI::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_pEdit)
        return CControlUI::eventFilter(watched, event);
    if (event->type() == QEvent::FocusIn) {
        SendNotify(DUI_MSGTYPE_SETFOCUS);
    } else if (event->type() == QEvent::FocusOut) {
        SendNotify(DUI_MSGTYPE_KILLFOCUS);
    } else if (event->type() == QEvent::KeyPress && !m_bWantReturn) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            SendNotify(DUI_MSGTYPE_RETURN);
            // Consumed so that the edit inserts no new line.
            return true;
        }
    }
    return CControlUI::eventFilter(watched, event);
}
