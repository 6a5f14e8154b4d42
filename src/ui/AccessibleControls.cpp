#include "ui/AccessibleControls.h"

#include "uikit/CButtonUI.h"
#include "uikit/CComboUI.h"
#include "uikit/CContainerUI.h"
#include "uikit/CEditUI.h"
#include "uikit/CListUI.h"
#include "uikit/COptionUI.h"
#include "uikit/CProgressUI.h"
#include "uikit/CResourceManager.h"
#include "uikit/CSliderUI.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLineEdit>
#include <QSlider>

#include <optional>

namespace {

// What a control is for a screen reader; nullopt: a layout, left to Qt.
std::optional<QAccessible::Role> RoleOf(CControlUI* control) {
    // A part of a picture nobody can press (a light spot) is drawn, not acted on.
    if (qobject_cast<CButtonUI*>(control) && !control->IsMouseEnabled())
        return QAccessible::Graphic;
    if (auto* option = qobject_cast<COptionUI*>(control)) {
        if (qobject_cast<CCheckBoxUI*>(control) || option->GetGroup().isEmpty())
            return QAccessible::CheckBox;
        return QAccessible::RadioButton;
    }
    if (qobject_cast<CButtonUI*>(control))
        return QAccessible::Button;
    if (qobject_cast<CProgressUI*>(control))
        return QAccessible::ProgressBar;
    // Its words may come later (a device's name): a label is text from the start.
    if (qobject_cast<CLabelUI*>(control))
        return QAccessible::StaticText;
    if (qobject_cast<CComboUI*>(control))
        return QAccessible::ComboBox;
    if (qobject_cast<CListUI*>(control))
        return QAccessible::List;
    if (dynamic_cast<IListItemUI*>(control))
        return QAccessible::ListItem;
    return std::nullopt;
}

// The everyday name of a colour, as a sighted user would say it.
QString ColourName(const QColor& colour) {
    const char* key = nullptr;
    const int hue = colour.hslHue(); // -1: no hue
    const int saturation = colour.hslSaturation();
    const int lightness = colour.lightness();
    if (lightness < 40)
        key = "colour_name_black";
    else if (lightness > 230 || (hue < 0 && lightness > 200))
        key = "colour_name_white";
    else if (hue < 0 || saturation < 40)
        key = "colour_name_grey";
    else {
        struct Band {
            int below;
            const char* key;
        };
        static constexpr Band kBands[] = {
            {15, "colour_name_red"},     {40, "colour_name_orange"}, {70, "colour_name_yellow"},
            {160, "colour_name_green"},  {195, "colour_name_cyan"},  {250, "colour_name_blue"},
            {290, "colour_name_violet"}, {340, "colour_name_pink"},  {361, "colour_name_red"},
        };
        for (const Band& band : kBands) {
            if (hue < band.below) {
                key = band.key;
                break;
            }
        }
    }
    return CResourceManager::GetInstance()->GetText(QString::fromLatin1(key));
}

// A hover card set by a page: its first line names, the rest describes.
QStringList CardLines(const CControlUI* control) {
    return control->toolTip().trimmed().split(QLatin1Char('\n'));
}

// A swatch (a button that is only a colour) by the colour's name.
QString SwatchName(const CControlUI* control) {
    const auto* button = qobject_cast<const CButtonUI*>(control);
    if (!button || !button->GetNormalImage().isEmpty() || !button->GetBkImage().isEmpty() ||
        (button->GetBkColor() & 0xFF000000u) == 0)
        return QString();
    return ColourName(CControlUI::ToQColor(button->GetBkColor()));
}

// What the control says of itself: its words (unless they are a text box's value),
// else its tool text, else its hover card's title, else its colour; in the current
// language.
QString OwnName(const CControlUI* control, bool wordsAreName = true) {
    if (!control->accessibleName().isEmpty())
        return control->accessibleName();
    if (wordsAreName) {
        if (QString text = control->GetText().trimmed(); !text.isEmpty())
            return text;
    }
    if (QString tip = control->GetToolTip().trimmed(); !tip.isEmpty())
        return tip;
    if (QString title = CardLines(control).first().trimmed(); !title.isEmpty())
        return title;
    return SwatchName(control);
}

bool IsPlainLabel(const CControlUI* control) {
    return qobject_cast<const CLabelUI*>(control) && !qobject_cast<const CButtonUI*>(control);
}

// A control that says nothing of itself is named as a sighted user reads it: by
// the labels drawn inside it, else by what stands just before it in its row (a
// label, or the slider before its DPI box), else by the labels laid after it (a
// device's name over its button in the list).
QString NameOf(const CControlUI* control, bool wordsAreName = true) {
    if (QString own = OwnName(control, wordsAreName); !own.isEmpty())
        return own;
    QStringList inside;
    for (const CLabelUI* label : control->findChildren<CLabelUI*>()) {
        if (IsPlainLabel(label) && label->IsVisible() && !OwnName(label).isEmpty())
            inside.append(OwnName(label));
    }
    if (!inside.isEmpty())
        return inside.join(QLatin1Char(' '));
    const auto* row = qobject_cast<const CContainerUI*>(control->GetParent());
    if (!row)
        return QString();
    QString before;
    QStringList after;
    bool past = false;
    for (int i = 0; i < row->GetCount(); ++i) {
        const CControlUI* sibling = row->GetItemAt(i);
        if (sibling == control) {
            past = true;
            continue;
        }
        if (!sibling || !sibling->IsVisible())
            continue;
        const QString name = OwnName(sibling);
        if (!past && !name.isEmpty())
            before = name;
        else if (past && IsPlainLabel(sibling) && !name.isEmpty())
            after.append(name);
    }
    return before.isEmpty() ? after.join(QLatin1Char(' ')) : before;
}

QString DescriptionOf(const CControlUI* control) {
    QString tip = control->GetToolTip().trimmed();
    if (tip.isEmpty()) {
        QStringList card = CardLines(control);
        card.removeFirst();
        tip = card.join(QLatin1Char(' ')).trimmed();
    }
    return tip == NameOf(control) ? QString() : tip;
}

// A skin control: its role, name, description, and checked state for options;
// pressing it is a click.
class ControlAccessible : public QAccessibleWidget {
public:
    ControlAccessible(CControlUI* control, QAccessible::Role role)
        : QAccessibleWidget(control, role) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name)
            return NameOf(Control());
        if (t == QAccessible::Description)
            return DescriptionOf(Control());
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        // A combo box is reached through the Qt box inside it.
        if (const QWidget* proxy = Control()->focusProxy()) {
            s.focusable = proxy->focusPolicy() != Qt::NoFocus;
            s.focused = proxy->hasFocus();
        }
        if (auto* option = qobject_cast<COptionUI*>(Control())) {
            s.checkable = true;
            s.checked = option->IsSelected();
        }
        return s;
    }
    QStringList actionNames() const override {
        QStringList names = QAccessibleWidget::actionNames();
        if (qobject_cast<CButtonUI*>(Control()))
            names.prepend(pressAction());
        return names;
    }
    void doAction(const QString& action) override {
        if (action == pressAction())
            Control()->Activate();
        else
            QAccessibleWidget::doAction(action);
    }

private:
    CControlUI* Control() const { return static_cast<CControlUI*>(widget()); }
};

// The Qt slider inside a skin slider: the one with the keyboard focus and the
// value, named after its owner.
class InnerSliderAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    InnerSliderAccessible(QSlider* slider, CSliderUI* owner)
        : QAccessibleWidget(slider, QAccessible::Slider), m_owner(owner) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name)
            return NameOf(m_owner);
        if (t == QAccessible::Description)
            return DescriptionOf(m_owner);
        if (t == QAccessible::Value)
            return QString::number(Slider()->value());
        return QAccessibleWidget::text(t);
    }
    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }
    QVariant currentValue() const override { return Slider()->value(); }
    // As a drag would: the owner reports the change to its page.
    void setCurrentValue(const QVariant& value) override { Slider()->setValue(value.toInt()); }
    QVariant maximumValue() const override { return Slider()->maximum(); }
    QVariant minimumValue() const override { return Slider()->minimum(); }
    QVariant minimumStepSize() const override { return Slider()->singleStep(); }

private:
    QSlider* Slider() const { return static_cast<QSlider*>(widget()); }
    CSliderUI* m_owner;
};

// The Qt line edit inside a skin text box, named after its owner.
class InnerEditAccessible : public QAccessibleWidget {
public:
    InnerEditAccessible(QLineEdit* edit, CEditUI* owner)
        : QAccessibleWidget(edit, QAccessible::EditableText), m_owner(owner) {}

    QString text(QAccessible::Text t) const override {
        // The text box's own words are its value, not its name; its hint names it
        // when nothing else does.
        if (t == QAccessible::Name) {
            const QString name = NameOf(m_owner, false);
            return name.isEmpty() ? Edit()->placeholderText() : name;
        }
        if (t == QAccessible::Value)
            return Edit()->text();
        return QAccessibleWidget::text(t);
    }

private:
    QLineEdit* Edit() const { return static_cast<QLineEdit*>(widget()); }
    CEditUI* m_owner;
};

QAccessibleInterface* CreateAccessible(const QString& className, QObject* object) {
    // Asked once per class up the hierarchy: answer for the object's own class only.
    if (!object || !object->isWidgetType() ||
        className != QLatin1String(object->metaObject()->className()))
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    if (auto* slider = qobject_cast<QSlider*>(widget)) {
        if (auto* owner = qobject_cast<CSliderUI*>(widget->parentWidget()))
            return new InnerSliderAccessible(slider, owner);
        return nullptr;
    }
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        if (auto* owner = qobject_cast<CEditUI*>(widget->parentWidget()))
            return new InnerEditAccessible(edit, owner);
        return nullptr;
    }
    auto* control = qobject_cast<CControlUI*>(widget);
    if (!control || qobject_cast<CSliderUI*>(control) || qobject_cast<CEditUI*>(control))
        return nullptr;
    if (const std::optional<QAccessible::Role> role = RoleOf(control))
        return new ControlAccessible(control, *role);
    return nullptr;
}

} // namespace

void InstallAccessibleControls() {
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(&CreateAccessible);
}
