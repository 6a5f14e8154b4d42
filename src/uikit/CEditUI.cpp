#include "uikit/CEditUI.h"

#include "uikit/CResourceManager.h"
#include "uikit/UIAttributes.h"

#include <QEvent>
#include <QLineEdit>
#include <QRegularExpressionValidator>

CEditUI::CEditUI(QWidget* parent) : CControlUI(parent), m_pEdit(new QLineEdit(this)) {
    m_pEdit->setFrame(false);
    m_pEdit->installEventFilter(this);
    connect(m_pEdit, &QLineEdit::textEdited, this, [this] { SendNotify(DUI_MSGTYPE_TEXTCHANGED); });
    connect(m_pEdit, &QLineEdit::returnPressed, this, [this] { SendNotify(DUI_MSGTYPE_RETURN); });
}

QString CEditUI::GetText() const {
    return m_pEdit->text();
}

void CEditUI::SetText(const QString& text) {
    CControlUI::SetText(text);
    // setText is not the user's edit: textEdited stays silent. The text is a value
    // (a name, a key), never a language key: resourcetext is for the tips only.
    m_pEdit->setText(text);
}

int CEditUI::GetMaxChar() const {
    return m_pEdit->maxLength();
}

void CEditUI::SetMaxChar(int max) {
    m_pEdit->setMaxLength(qMax(1, max));
}

void CEditUI::SetNumberOnly(bool numberOnly) {
    m_bNumberOnly = numberOnly;
    if (numberOnly) {
        static const QRegularExpression digits(QStringLiteral("[0-9]*"));
        m_pEdit->setValidator(new QRegularExpressionValidator(digits, m_pEdit));
    } else {
        m_pEdit->setValidator(nullptr);
    }
}

bool CEditUI::IsReadOnly() const {
    return m_pEdit->isReadOnly();
}

void CEditUI::SetReadOnly(bool readOnly) {
    m_pEdit->setReadOnly(readOnly);
}

void CEditUI::SetPasswordMode(bool password) {
    m_pEdit->setEchoMode(password ? QLineEdit::Password : QLineEdit::Normal);
}

void CEditUI::SetTipValue(const QString& tip) {
    m_sTipValue = tip;
    RetranslateText();
}

void CEditUI::SetAttribute(const QString& name, const QString& value) {
    const QString n = name.toLower();
    if (n == QLatin1String("maxchar"))
        SetMaxChar(value.toInt());
    else if (n == QLatin1String("numberonly"))
        SetNumberOnly(UIAttr::ParseBool(value));
    else if (n == QLatin1String("minnum"))
        SetMinNumber(value.toInt());
    else if (n == QLatin1String("maxnum"))
        SetMaxNumber(value.toInt());
    else if (n == QLatin1String("readonly"))
        SetReadOnly(UIAttr::ParseBool(value));
    else if (n == QLatin1String("password"))
        SetPasswordMode(UIAttr::ParseBool(value));
    else if (n == QLatin1String("tipvalue"))
        SetTipValue(value);
    else if (n == QLatin1String("align"))
        m_pEdit->setAlignment(UIAttr::ParseAlign(value) | Qt::AlignVCenter);
    else
        CControlUI::SetAttribute(name, value);
}

void CEditUI::SetEnabled(bool enabled) {
    CControlUI::SetEnabled(enabled);
    m_pEdit->setEnabled(enabled);
}

void CEditUI::RetranslateText() {
    CControlUI::RetranslateText();
    const bool key = IsResourceText() && !m_sTipValue.isEmpty();
    m_pEdit->setPlaceholderText(key ? CResourceManager::GetInstance()->GetText(m_sTipValue)
                                    : m_sTipValue);
}

void CEditUI::OnDPIChanged() {
    CControlUI::OnDPIChanged();
    m_pEdit->setFont(GetPaintFont());
}

void CEditUI::resizeEvent(QResizeEvent* event) {
    CControlUI::resizeEvent(event);
    m_pEdit->setGeometry(rect());
}

void CEditUI::ClampNumber() {
    if (m_nMinNumber > m_nMaxNumber || m_pEdit->text().isEmpty())
        return;
    bool ok = false;
    const qlonglong v = m_pEdit->text().toLongLong(&ok);
    if (!ok)
        return;
    const qlonglong clamped =
        qBound(static_cast<qlonglong>(m_nMinNumber), v, static_cast<qlonglong>(m_nMaxNumber));
    if (clamped != v)
        m_pEdit->setText(QString::number(clamped));
}

bool CEditUI::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_pEdit && event->type() == QEvent::FocusIn)
        SendNotify(DUI_MSGTYPE_SETFOCUS);
    else if (watched == m_pEdit && event->type() == QEvent::FocusOut) {
        ClampNumber();
        SendNotify(DUI_MSGTYPE_KILLFOCUS);
    }
    return CControlUI::eventFilter(watched, event);
}
