/*
 * Reads a macro file's "Events" back as MacroEvents and writes a whole macro file from a
 * MacroFile.
 */
#include "macro/MacroFile.h"

#include "macro/MacroLimits.h"
#include "profile/JsonFile.h"

QList<MacroEvent> MacroFile::ReadEvents(const QString& path) {
    // An empty path, which MacroPath returns for an unsafe Guid, gives no events without touching
    // the file system.
    if (path.isEmpty())
        return {};
    const Json::Value document = ReadJsonFile(path, kMaxMacroFileBytes);
    return MacroEventsFromJson(JsonAt(document, "Events"));
}

bool MacroFile::Write(const QString& path) const {
    if (path.isEmpty())
        return false;
    // The document is built fresh, so any other members of an existing file are dropped.
    Json::Value document(Json::objectValue);
    Json::Value list(Json::arrayValue);
    for (const MacroEvent& e : events)
        list.append(e.ToJson());
    document["Events"] = list;
    document["Guid"] = JsonString(guid);
    document["MacroName"] = JsonString(name);
    document["Version"] = kMacroFileVersion;
    return WriteJsonFile(path, document);
}
