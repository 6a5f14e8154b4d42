/*
 * Maps layout class names to creator functions kept in two case-insensitive tables. The kit's
 * fixed list is loaded once, when the single factory is built; the program's own classes are added
 * later through RegistControl. CreateControl looks in the kit table first, so a registered class
 * that shares a kit name, such as "Button", is reached only through CreateRegisteredControl. Both
 * tables are keyed by the lower-case layout name. m_names keeps each registered class in
 * registration order, with the spelling of its first registration.
 */
#include "uikit/CControlFactory.h"

#include "uikit/CButtonUI.h"
#include "uikit/CColorPaletteUI.h"
#include "uikit/CComboUI.h"
#include "uikit/CEditUI.h"
#include "uikit/CHorizontalLayoutUI.h"
#include "uikit/CLabelUI.h"
#include "uikit/CListUI.h"
#include "uikit/COptionUI.h"
#include "uikit/CProgressUI.h"
#include "uikit/CRichEditUI.h"
#include "uikit/CSliderUI.h"
#include "uikit/CTabLayoutUI.h"
#include "uikit/CVerticalLayoutUI.h"

#include <array>
#include <utility>

namespace {

struct BuiltinClass {
    const char* name;
    CreateClass create;
};

// The kit's standard classes by layout name.
const std::array<BuiltinClass, 19> kBuiltins = {{
    {"Control", &CreateControlOf<CControlUI>},
    {"Container", &CreateControlOf<CContainerUI>},
    {"HorizontalLayout", &CreateControlOf<CHorizontalLayoutUI>},
    {"VerticalLayout", &CreateControlOf<CVerticalLayoutUI>},
    {"TabLayout", &CreateControlOf<CTabLayoutUI>},
    {"Label", &CreateControlOf<CLabelUI>},
    {"Text", &CreateControlOf<CLabelUI>},
    {"Button", &CreateControlOf<CButtonUI>},
    {"Option", &CreateControlOf<COptionUI>},
    {"CheckBox", &CreateControlOf<CCheckBoxUI>},
    {"Progress", &CreateControlOf<CProgressUI>},
    {"Slider", &CreateControlOf<CSliderUI>},
    {"Edit", &CreateControlOf<CEditUI>},
    {"RichEdit", &CreateControlOf<CRichEditUI>},
    {"Combo", &CreateControlOf<CComboUI>},
    {"List", &CreateControlOf<CListUI>},
    {"ListLabelElement", &CreateControlOf<CListLabelElementUI>},
    {"ListContainerElement", &CreateControlOf<CListContainerElementUI>},
    {"ColorPalette", &CreateControlOf<CColorPaletteUI>},
}};

} // namespace

// A function-local static is built on the first call and returned for the rest of the program. The
// constructor is private, so this is the only instance.
CControlFactory* CControlFactory::GetInstance() {
    static CControlFactory factory;
    return &factory;
}

CControlFactory::CControlFactory() {
    // Keys are lowered here and again on every lookup, so "Button", "button" and "BUTTON" all
    // create a CButtonUI. "Label" and "Text" map to the same class.
    for (const BuiltinClass& b : kBuiltins)
        m_builtins.insert(QString::fromLatin1(b.name).toLower(), b.create);
}

QString CControlFactory::LayoutName(const QString& className) {
    // Strips a leading 'C' only when an upper-case letter follows it, then a trailing "UI" only
    // when more than two characters remain. For example, "CButtonUI" becomes "ButtonUI" and then
    // "Button". "Combo" is unchanged because 'o' is lower case. "CUI" becomes "UI" and stays that
    // way.
    QString name = className;
    if (name.size() > 1 && name[0] == QLatin1Char('C') && name[1].isUpper())
        name.remove(0, 1);
    if (name.size() > 2 && name.endsWith(QLatin1String("UI")))
        name.chop(2);
    return name;
}

void CControlFactory::RegistControl(const QString& className, CreateClass creator) {
    const QString name = LayoutName(className);
    // An empty name or a null creator registers nothing and reports no failure.
    if (name.isEmpty() || !creator)
        return;
    const QString key = name.toLower();
    // Only a new key is listed. Registering the same name again replaces the creator but keeps the
    // first spelling and its place in m_names.
    if (!m_creators.contains(key))
        m_names.append(name);
    m_creators.insert(key, creator);
}

CControlUI* CControlFactory::CreateControl(const QString& className) const {
    if (CControlUI* control = CreateBuiltinControl(className))
        return control;
    return CreateRegisteredControl(className);
}

CControlUI* CControlFactory::CreateBuiltinControl(const QString& className) const {
    // value() with a nullptr default returns nullptr for an unknown name and adds no entry to the
    // table.
    const CreateClass creator = m_builtins.value(className.toLower(), nullptr);
    return creator ? creator() : nullptr;
}

CControlUI* CControlFactory::CreateRegisteredControl(const QString& className) const {
    const CreateClass creator = m_creators.value(className.toLower(), nullptr);
    return creator ? creator() : nullptr;
}

// Checks only the program's classes, so a kit name such as "Button" gives false unless the program
// registered it too.
bool CControlFactory::IsRegistered(const QString& className) const {
    return m_creators.contains(className.toLower());
}

QStringList CControlFactory::RegisteredClasses() const {
    return m_names;
}
