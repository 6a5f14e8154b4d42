#include "mouse/MouseKeySummary.h"

#include "mouse/AssignmentEncoding.h"
#include "uikit/CLabelUI.h"
#include "uikit/CListUI.h"
#include "uikit/CResourceManager.h"

namespace {

constexpr char kTitleProperty[] = "usertooltitle";
constexpr char kTextProperty[] = "usertooltext";
constexpr char kNothingKey[] = "com_key_nothing";

// The hover card shows both lines.
void ApplyHoverText(CControlUI* control) {
    const QString title = MouseKeySummary::UserToolTitle(control);
    const QString text = MouseKeySummary::UserToolText(control);
    control->QWidget::setToolTip(text.isEmpty() ? title : title + QLatin1Char('\n') + text);
}

CLabelUI* RowLabel(CControlUI* row, int i) {
    auto* container = qobject_cast<CContainerUI*>(row);
    return container ? qobject_cast<CLabelUI*>(container->GetItemAt(i)) : nullptr;
}

} // namespace

const std::array<const char*, kMouseButtonCount> MouseKeySummary::kButtonNameKeys = {
    "mouse_key_left",  "mouse_key_right",   "mouse_key_middle",   "mouse_key_forward",
    "mouse_key_back",  "mouse_key_DPI_add", "mouse_key_DPI_sub",  "mouse_key_DPI_loop",
    "keyboard_key_GM", "mouse_key_M8_key",  "mouse_key_fire_key",
};

void MouseKeySummary::SetUserToolTitle(CControlUI* control, const QString& title) {
    control->setProperty(kTitleProperty, title);
    ApplyHoverText(control);
}

void MouseKeySummary::SetUserToolText(CControlUI* control, const QString& text) {
    control->setProperty(kTextProperty, text);
    ApplyHoverText(control);
}

QString MouseKeySummary::UserToolTitle(const CControlUI* control) {
    return control ? control->property(kTitleProperty).toString() : QString();
}

QString MouseKeySummary::UserToolText(const CControlUI* control) {
    return control ? control->property(kTextProperty).toString() : QString();
}

QString MouseKeySummary::Translate(const QString& key) const {
    if (!m_translator)
        return CResourceManager::GetInstance()->GetText(key);
    m_translator->SetResourceText(true);
    m_translator->SetText(key);
    return m_translator->GetText();
}

QString MouseKeySummary::AssignmentText(const KeyAssignment& a,
                                        const QStringList& macroNames) const {
    const AssignmentRow* row = FindAssignmentRow(a.type, a.p1, a.p2);
    if (row && row->kind == AssignmentKind::Silent)
        return {};
    if (row && row->kind == AssignmentKind::Macro) {
        if (a.p1 < macroNames.size())
            return macroNames[a.p1];
        return Translate(QLatin1String(kNothingKey));
    }
    const QStringList keys = AssignmentNameKeys(a.type, a.p1, a.p2);
    if (keys.isEmpty())
        return Translate(QLatin1String(kNothingKey));
    QStringList names;
    for (const QString& key : keys)
        names << Translate(key);
    return names.join(QLatin1Char('+'));
}

void MouseKeySummary::EnsureRows(CListUI* list, int count) {
    while (list->GetCount() < count) {
        auto* row = new CListContainerElementUI;
        row->SetFixedHeight(kRowHeight);
        auto* title = new CLabelUI;
        title->SetFixedWidth(kTitleWidth);
        title->SetTextColor(kTitleColour);
        auto* text = new CLabelUI;
        text->SetFixedWidth(kTextWidth);
        text->SetTextColor(kTextColour); // long texts end in an ellipsis
        row->Add(title);
        row->Add(text);
        row->SetVisible(false);
        row->SetEnabled(false);
        list->Add(row);
    }
}

void MouseKeySummary::Rebuild(const std::vector<KeyListEntry>& keyList,
                              const QStringList& macroNames,
                              const std::function<QList<CControlUI*>(int)>& buttons,
                              CListUI* list) const {
    for (int i = 0; i < kMouseButtonCount; ++i) {
        const QList<CControlUI*> keys = buttons(i);
        CControlUI* key = keys.value(0);
        const QString title =
            Translate(QLatin1String(kButtonNameKeys[static_cast<std::size_t>(i)]));
        QString text;
        if (static_cast<std::size_t>(i) < keyList.size())
            text = AssignmentText(keyList[static_cast<std::size_t>(i)].current, macroNames);
        for (CControlUI* each : keys) {
            SetUserToolTitle(each, title);
            SetUserToolText(each, text);
        }
        if (!list)
            continue;
        EnsureRows(list, i + 1);
        CControlUI* row = list->GetItemAt(i);
        if (CLabelUI* label = RowLabel(row, 0))
            label->SetText(UserToolTitle(key).isEmpty() ? title : UserToolTitle(key));
        if (CLabelUI* label = RowLabel(row, 1))
            label->SetText(key ? UserToolText(key) : text);
        row->SetVisible(key && key->IsVisible());
    }
}

void MouseKeySummary::ShowLogo(CControlUI* logo, int effect, const QStringList& builtInNames,
                               const QStringList& customNames) const {
    if (!logo)
        return;
    QString name;
    if (effect >= 0 && effect < kBuiltInEffects) {
        if (effect < builtInNames.size())
            name = Translate(builtInNames[effect]);
    } else if (effect - kBuiltInEffects >= 0 && effect - kBuiltInEffects < customNames.size()) {
        name = customNames[effect - kBuiltInEffects];
    }
    SetUserToolTitle(logo, QStringLiteral("Logo"));
    SetUserToolText(logo, Translate(QStringLiteral("Light_Set")) + QLatin1Char('\n') +
                              Translate(QStringLiteral("Overall_Light_Set")) + name);
}
