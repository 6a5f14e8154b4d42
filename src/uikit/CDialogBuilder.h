#pragma once

// Builds a control tree from a layout file (see skin/README.md). Element
// names are class names: the kit's classes first, then the callback's
// CreateControl, then the classes registered with CControlFactory.

#include "uikit/UIDefines.h"

#include <QString>

class CControlUI;
class CPaintManagerUI;
struct UIXmlNode;

class CDialogBuilder {
public:
    // xml: a resource name of "res.xml" or a path in the skin folder. With a
    // parent container the tree is added to it. Returns the tree's root, or
    // nullptr when the file cannot be read or holds no control.
    CControlUI* Create(const QString& xml, const QString& type = {},
                       IDialogBuilderCallback* callback = nullptr,
                       CPaintManagerUI* manager = nullptr, CControlUI* parent = nullptr);
    // The same from layout text.
    CControlUI* CreateFromString(const QString& xmlText, IDialogBuilderCallback* callback = nullptr,
                                 CPaintManagerUI* manager = nullptr, CControlUI* parent = nullptr);
    QString GetLastErrorMessage() const { return m_lastError; }

private:
    CControlUI* Build(const UIXmlNode& root, CControlUI* parent);
    void ApplyWindow(const UIXmlNode& window);
    void ApplyFont(const UIXmlNode& font);
    // Builds node's children into parent; returns the first control built.
    CControlUI* BuildChildren(const UIXmlNode& node, CControlUI* parent);
    CControlUI* BuildControl(const UIXmlNode& node, CControlUI* parent);
    CControlUI* BuildInclude(const UIXmlNode& node, CControlUI* parent);
    CControlUI* NewControl(const QString& className);
    static bool AddToParent(CControlUI* control, CControlUI* parent);

    IDialogBuilderCallback* m_pCallback = nullptr;
    CPaintManagerUI* m_pManager = nullptr;
    QString m_lastError;
    int m_depth = 0;
};
