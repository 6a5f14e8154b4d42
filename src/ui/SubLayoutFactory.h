#pragma once

// Builds the program's panels that layouts name by class ("DeviceProfileUI") from
// their own layout files, against the same paint manager and with the same factory,
// so a panel may name further panels. Classes registered with the control factory
// are created by the dialog builder itself.

#include "uikit/UIDefines.h"

#include <QString>

class CControlUI;
class CPaintManagerUI;

class SubLayoutFactory : public IDialogBuilderCallback {
public:
    explicit SubLayoutFactory(CPaintManagerUI* manager) : m_manager(manager) {}

    CControlUI* CreateControl(const QString& className) override;

    // The layout file of a panel class (case-insensitive); empty for other names.
    static QString SubLayoutFile(const QString& className);

private:
    CPaintManagerUI* m_manager;
    int m_depth = 0;
};
