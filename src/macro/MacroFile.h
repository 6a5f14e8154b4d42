#pragma once

// One macro's file (Guid + ".mac"): its events, and the Guid and name it had when it
// was last saved. Only the events are read back.

#include "macro/MacroEvent.h"

#include <QList>
#include <QString>

struct MacroFile {
    QList<MacroEvent> events;
    QString guid;
    QString name;

    // The events of the file at path; empty when it is missing or unreadable.
    static QList<MacroEvent> ReadEvents(const QString& path);
    // "Events", "Guid", "MacroName" and "Version" 64, replacing the file whole.
    bool Write(const QString& path) const;
};
