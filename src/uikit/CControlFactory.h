#pragma once

// Creates controls by the class names layouts use ("Button", "DeviceKeyButton").
// The kit's own classes are known from the start; the program registers its
// classes with RegistControl. Names compare without regard to case.

#include <QHash>
#include <QString>
#include <QStringList>

class CControlUI;

using CreateClass = CControlUI* (*)();

class CControlFactory {
public:
    static CControlFactory* GetInstance();

    // className may be given as "DeviceKeyButton" or as the C++ name
    // "CDeviceKeyButtonUI"; both register "DeviceKeyButton".
    void RegistControl(const QString& className, CreateClass creator);
    // A kit class first, then a registered one; nullptr for unknown names.
    CControlUI* CreateControl(const QString& className) const;
    CControlUI* CreateBuiltinControl(const QString& className) const;
    CControlUI* CreateRegisteredControl(const QString& className) const;
    bool IsRegistered(const QString& className) const;
    // Registered (program) classes in registration order.
    QStringList RegisteredClasses() const;

    // "CDeviceKeyButtonUI" -> "DeviceKeyButton"; other names unchanged.
    static QString LayoutName(const QString& className);

private:
    CControlFactory();
    QHash<QString, CreateClass> m_builtins; // key: lower-case layout name
    QHash<QString, CreateClass> m_creators;
    QStringList m_names;
};

// Registers a class whose default constructor builds the control.
template <class T> CControlUI* CreateControlOf() {
    return new T();
}
