/*
 * Builds a UIXmlNode tree from an XML file or string with QXmlStreamReader. ParseFile and
 * ParseString both hand a reader to Parse, which skips ahead to the first start element and lets
 * ReadElement fill the root recursively. Attribute and HasAttribute scan the stored attributes in
 * order and ignore case, so when two keys differ only in case the first one wins.
 */
#include "uikit/UIXmlNode.h"

#include <QFile>
#include <QXmlStreamReader>

QString UIXmlNode::Attribute(const QString& key, const QString& fallback) const {
    // The scan is linear and ignores case, so "Pos" finds an attribute stored as "pos".
    for (const auto& [k, v] : attributes) {
        if (k.compare(key, Qt::CaseInsensitive) == 0)
            return v;
    }
    return fallback;
}

bool UIXmlNode::HasAttribute(const QString& key) const {
    for (const auto& attr : attributes) {
        if (attr.first.compare(key, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

namespace {

// Reads the element the reader stands on, with its subtree.
void ReadElement(QXmlStreamReader& reader, UIXmlNode* node) {
    node->name = reader.name().toString();
    for (const QXmlStreamAttribute& a : reader.attributes())
        node->attributes.append({a.name().toString(), a.value().toString()});
    // Each nested element consumes its own end tag through the recursive call, so the first end
    // element seen here closes this node. On a parse error readNext returns Invalid and the loop
    // stops, leaving the node partly filled; Parse reports the error through hasError.
    while (reader.readNext() != QXmlStreamReader::Invalid) {
        if (reader.isEndElement())
            return;
        if (reader.isStartElement()) {
            UIXmlNode child;
            ReadElement(reader, &child);
            node->children.append(std::move(child));
        } else if (reader.isCharacters() && !reader.isWhitespace()) {
            node->text += reader.text();
        }
    }
}

bool Parse(QXmlStreamReader& reader, UIXmlNode* root, QString* error) {
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement) {
            ReadElement(reader, root);
            // Only the first top-level element is read. Anything after its end tag is never read,
            // so it cannot raise an error.
            break;
        }
    }
    // A document with no element at all leaves root->name empty and is reported as "no root
    // element".
    if (reader.hasError() || root->name.isEmpty()) {
        if (error)
            *error = reader.hasError() ? QStringLiteral("line %1: %2")
                                             .arg(reader.lineNumber())
                                             .arg(reader.errorString())
                                       : QStringLiteral("no root element");
        return false;
    }
    return true;
}

} // namespace

bool UIXmlNode::ParseFile(const QString& path, UIXmlNode* root, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("cannot open %1").arg(path);
        return false;
    }
    QXmlStreamReader reader(&file);
    return Parse(reader, root, error);
}

bool UIXmlNode::ParseString(const QString& xml, UIXmlNode* root, QString* error) {
    QXmlStreamReader reader(xml);
    return Parse(reader, root, error);
}
