#pragma once

// A small element tree read from a layout or resource file. Attributes keep
// their order: layouts rely on it (e.g. "float" before "pos").

#include <QList>
#include <QPair>
#include <QString>

struct UIXmlNode {
    QString name;
    QList<QPair<QString, QString>> attributes;
    QList<UIXmlNode> children;
    QString text;

    QString Attribute(const QString& key, const QString& fallback = {}) const;
    bool HasAttribute(const QString& key) const;

    // Reads a UTF-8 XML file; on failure returns false and describes it in *error.
    static bool ParseFile(const QString& path, UIXmlNode* root, QString* error = nullptr);
    static bool ParseString(const QString& xml, UIXmlNode* root, QString* error = nullptr);
};
