#pragma once

// Parsers for layout attribute values.

#include <QCursor>
#include <QList>
#include <QMargins>
#include <QPair>
#include <QRect>
#include <QSize>
#include <QString>

namespace UIAttr {

// "true" (any case) or "1".
bool ParseBool(const QString& value);
// "left,top,right,bottom" -> rectangle.
QRect ParseRect(const QString& value);
// "left,top,right,bottom" -> margins.
QMargins ParseMargins(const QString& value);
// "cx,cy".
QSize ParseSize(const QString& value);
// "left", "center", "right", "top", "vcenter", "bottom" (several may be combined with ',').
Qt::Alignment ParseAlign(const QString& value);
// "arrow", "hand", "ibeam", "cross", "wait", "sizewe", "sizens", "sizeall", "no".
QCursor ParseCursor(const QString& value);
// name="value" name2="value2" (single or double quotes).
QList<QPair<QString, QString>> ParseAttributeList(const QString& list);

} // namespace UIAttr
