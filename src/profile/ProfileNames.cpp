#include "profile/ProfileNames.h"

bool ProfileNameTaken(const QStringList& names, const QString& name) {
    return names.contains(name, Qt::CaseInsensitive);
}

QString NewProfileName(const QStringList& existing) {
    // At most existing.size() names can be taken, so the loop ends.
    for (int n = 1;; ++n) {
        const QString name = QStringLiteral("profile%1").arg(n);
        if (!ProfileNameTaken(existing, name))
            return name;
    }
}

QString CopyProfileName(const QString& source, const QStringList& existing) {
    QString name = source + QStringLiteral(" copy");
    while (ProfileNameTaken(existing, name))
        name += QStringLiteral(" copy");
    return name;
}

QString ImportProfileName(const QString& baseName, const QStringList& existing) {
    if (baseName.trimmed().isEmpty())
        return NewProfileName(existing);
    QString name = baseName;
    for (int n = 1; ProfileNameTaken(existing, name); ++n)
        name += QStringLiteral("(%1)").arg(n);
    return name;
}
