#include "uikit/UIAttributes.h"

#include <QHash>
#include <QStringList>

#include <array>

namespace UIAttr {

namespace {

std::array<int, 4> ParseFour(const QString& value) {
    std::array<int, 4> v{};
    const QStringList parts = value.split(QLatin1Char(','));
    for (int i = 0; i < 4 && i < parts.size(); ++i)
        v[static_cast<size_t>(i)] = parts[i].trimmed().toInt();
    return v;
}

} // namespace

bool ParseBool(const QString& value) {
    const QString v = value.trimmed();
    return v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || v == QLatin1String("1");
}

QRect ParseRect(const QString& value) {
    const auto v = ParseFour(value);
    return QRect(QPoint(v[0], v[1]), QPoint(v[2] - 1, v[3] - 1));
}

QMargins ParseMargins(const QString& value) {
    const auto v = ParseFour(value);
    return {v[0], v[1], v[2], v[3]};
}

QSize ParseSize(const QString& value) {
    const auto v = ParseFour(value);
    return {v[0], v[1]};
}

Qt::Alignment ParseAlign(const QString& value) {
    static const QHash<QString, Qt::Alignment> names = {
        {QStringLiteral("left"), Qt::AlignLeft},       {QStringLiteral("center"), Qt::AlignHCenter},
        {QStringLiteral("right"), Qt::AlignRight},     {QStringLiteral("top"), Qt::AlignTop},
        {QStringLiteral("vcenter"), Qt::AlignVCenter}, {QStringLiteral("bottom"), Qt::AlignBottom},
    };
    Qt::Alignment align;
    for (const QString& part : value.split(QLatin1Char(','), Qt::SkipEmptyParts))
        align |= names.value(part.trimmed().toLower());
    return align;
}

QCursor ParseCursor(const QString& value) {
    static const QHash<QString, Qt::CursorShape> names = {
        {QStringLiteral("arrow"), Qt::ArrowCursor},
        {QStringLiteral("hand"), Qt::PointingHandCursor},
        {QStringLiteral("ibeam"), Qt::IBeamCursor},
        {QStringLiteral("cross"), Qt::CrossCursor},
        {QStringLiteral("wait"), Qt::WaitCursor},
        {QStringLiteral("sizewe"), Qt::SizeHorCursor},
        {QStringLiteral("sizens"), Qt::SizeVerCursor},
        {QStringLiteral("sizeall"), Qt::SizeAllCursor},
        {QStringLiteral("no"), Qt::ForbiddenCursor},
        {QStringLiteral("uparrow"), Qt::UpArrowCursor},
        {QStringLiteral("sizenwse"), Qt::SizeFDiagCursor},
        {QStringLiteral("sizenesw"), Qt::SizeBDiagCursor},
    };
    return QCursor(names.value(value.trimmed().toLower(), Qt::ArrowCursor));
}

QList<QPair<QString, QString>> ParseAttributeList(const QString& list) {
    QList<QPair<QString, QString>> out;
    int i = 0;
    const int n = static_cast<int>(list.size());
    while (i < n) {
        while (i < n && list[i].isSpace())
            ++i;
        const int nameStart = i;
        while (i < n && list[i] != QLatin1Char('='))
            ++i;
        if (i + 1 >= n)
            break;
        const QString name = list.mid(nameStart, i - nameStart).trimmed();
        const QChar quote = list[i + 1];
        if (quote != QLatin1Char('"') && quote != QLatin1Char('\''))
            break;
        const int valueStart = i + 2;
        const int end = static_cast<int>(list.indexOf(quote, valueStart));
        if (end < 0)
            break;
        out.append({name, list.mid(valueStart, end - valueStart)});
        i = end + 1;
    }
    return out;
}

} // namespace UIAttr
