#include "uikit/CDialogBuilder.h"

#include "platform/DebugLog.h"
#include "uikit/CContainerUI.h"
#include "uikit/CControlFactory.h"
#include "uikit/CPaintManagerUI.h"
#include "uikit/CResourceManager.h"
#include "uikit/UIAttributes.h"
#include "uikit/UIXmlNode.h"

namespace {
// Includes that include themselves would never end.
constexpr int kMaxIncludeDepth = 16;
} // namespace

CControlUI* CDialogBuilder::Create(const QString& xml, const QString& type,
                                   IDialogBuilderCallback* callback, CPaintManagerUI* manager,
                                   CControlUI* parent) {
    (void)type;
    m_pCallback = callback;
    m_pManager = manager;
    UIXmlNode root;
    const QString path = CResourceManager::GetInstance()->GetXmlPath(xml);
    if (!UIXmlNode::ParseFile(path, &root, &m_lastError)) {
        TIVREL_DEBUG(QStringLiteral("layout %1 not built: %2").arg(xml, m_lastError));
        return nullptr;
    }
    return Build(root, parent);
}

CControlUI* CDialogBuilder::CreateFromString(const QString& xmlText,
                                             IDialogBuilderCallback* callback,
                                             CPaintManagerUI* manager, CControlUI* parent) {
    m_pCallback = callback;
    m_pManager = manager;
    UIXmlNode root;
    if (!UIXmlNode::ParseString(xmlText, &root, &m_lastError))
        return nullptr;
    return Build(root, parent);
}

CControlUI* CDialogBuilder::Build(const UIXmlNode& root, CControlUI* parent) {
    CControlUI* control = nullptr;
    if (root.name == QLatin1String("Window")) {
        if (m_depth == 0)
            ApplyWindow(root);
        control = BuildChildren(root, parent);
    } else {
        control = BuildControl(root, parent);
    }
    if (!control) {
        m_lastError = QStringLiteral("no control in layout");
        return nullptr;
    }
    if (!parent && m_pManager && !control->GetManager())
        control->SetManager(m_pManager, nullptr, false);
    return control;
}

void CDialogBuilder::ApplyWindow(const UIXmlNode& window) {
    if (!m_pManager)
        return;
    for (const auto& [name, value] : window.attributes) {
        const QString n = name.toLower();
        if (n == QLatin1String("size")) {
            const QSize s = UIAttr::ParseSize(value);
            m_pManager->SetInitSize(s.width(), s.height());
        } else if (n == QLatin1String("caption")) {
            const QMargins m = UIAttr::ParseMargins(value);
            m_pManager->SetCaptionRect(QRect(m.left(), m.top(), m.right(), m.bottom()));
        } else if (n == QLatin1String("mininfo")) {
            const QSize s = UIAttr::ParseSize(value);
            m_pManager->SetMinInfo(s.width(), s.height());
        }
    }
}

void CDialogBuilder::ApplyFont(const UIXmlNode& font) {
    if (!m_pManager)
        return;
    const QString family = font.Attribute(QStringLiteral("name"));
    const int size = font.Attribute(QStringLiteral("size"), QStringLiteral("14")).toInt();
    const bool bold = UIAttr::ParseBool(font.Attribute(QStringLiteral("bold")));
    const bool underline = UIAttr::ParseBool(font.Attribute(QStringLiteral("underline")));
    const bool italic = UIAttr::ParseBool(font.Attribute(QStringLiteral("italic")));
    if (UIAttr::ParseBool(font.Attribute(QStringLiteral("default"))))
        m_pManager->SetDefaultFont(family, size, bold, underline, italic);
    if (font.HasAttribute(QStringLiteral("id")))
        m_pManager->AddFont(font.Attribute(QStringLiteral("id")).toInt(), family, size, bold,
                            underline, italic,
                            UIAttr::ParseBool(font.Attribute(QStringLiteral("shared"))));
}

CControlUI* CDialogBuilder::BuildChildren(const UIXmlNode& node, CControlUI* parent) {
    CControlUI* first = nullptr;
    for (const UIXmlNode& child : node.children) {
        CControlUI* built = nullptr;
        if (child.name == QLatin1String("Font"))
            ApplyFont(child);
        else if (child.name == QLatin1String("Include"))
            built = BuildInclude(child, parent);
        else
            built = BuildControl(child, parent);
        if (!first)
            first = built;
    }
    return first;
}

CControlUI* CDialogBuilder::BuildInclude(const UIXmlNode& node, CControlUI* parent) {
    if (m_depth >= kMaxIncludeDepth) {
        TIVREL_DEBUG(QStringLiteral("layout include too deep"));
        return nullptr;
    }
    const QString source = node.Attribute(QStringLiteral("source"));
    const int count = qMax(1, node.Attribute(QStringLiteral("count"), QStringLiteral("1")).toInt());
    UIXmlNode root;
    QString error;
    if (!UIXmlNode::ParseFile(CResourceManager::GetInstance()->GetXmlPath(source), &root, &error)) {
        TIVREL_DEBUG(QStringLiteral("layout include %1 not built: %2").arg(source, error));
        return nullptr;
    }
    CControlUI* first = nullptr;
    ++m_depth;
    for (int i = 0; i < count; ++i) {
        CControlUI* built = root.name == QLatin1String("Window") ? BuildChildren(root, parent)
                                                                 : BuildControl(root, parent);
        if (!first)
            first = built;
    }
    --m_depth;
    return first;
}

CControlUI* CDialogBuilder::NewControl(const QString& className) {
    CControlFactory* factory = CControlFactory::GetInstance();
    if (CControlUI* control = factory->CreateBuiltinControl(className))
        return control;
    if (m_pCallback) {
        if (CControlUI* control = m_pCallback->CreateControl(className))
            return control;
    }
    return factory->CreateRegisteredControl(className);
}

CControlUI* CDialogBuilder::BuildControl(const UIXmlNode& node, CControlUI* parent) {
    CControlUI* control = NewControl(node.name);
    if (!control) {
        TIVREL_DEBUG(QStringLiteral("unknown control class %1").arg(node.name));
        return nullptr;
    }
    for (const auto& [name, value] : node.attributes)
        control->SetAttribute(name, value);
    BuildChildren(node, control);
    if (parent && !AddToParent(control, parent)) {
        delete control;
        return nullptr;
    }
    return control;
}

bool CDialogBuilder::AddToParent(CControlUI* control, CControlUI* parent) {
    auto* container = qobject_cast<CContainerUI*>(parent);
    if (!container) {
        TIVREL_DEBUG(
            QStringLiteral("%1 cannot hold %2").arg(parent->GetClass(), control->GetClass()));
        return false;
    }
    return container->Add(control);
}
