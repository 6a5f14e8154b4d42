#pragma once

// Names given to new profiles. Names compare without regard to case, so that
// "Profile2" and "profile2" never stand side by side in a device's list.

#include <QString>
#include <QStringList>

// Whether name equals one of names, ignoring case.
bool ProfileNameTaken(const QStringList& names, const QString& name);

// The first "profile%d" (n from 1) that is not taken.
QString NewProfileName(const QStringList& existing);

// source + " copy", with " copy" appended again while the name is taken.
QString CopyProfileName(const QString& source, const QStringList& existing);

// The imported file's base name; while it is taken "(n)" is appended to the last
// candidate, n counting from 1: x, x(1), x(1)(2). An empty base name gives a new
// "profile%d" name instead.
QString ImportProfileName(const QString& baseName, const QStringList& existing);
