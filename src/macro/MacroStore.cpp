/*
 * Keeps a device's macros: an index JSON file listing each macro's name and Guid in binding order,
 * plus one .mac file per Guid in the same folder. Every change reloads the index through
 * LoadIndexForUpdate, edits the list and writes it whole. The only state kept is the folder and
 * the index file name. When the index is missing or not a JSON object, entries are rebuilt from
 * the .mac files found.
 */
#include "macro/MacroStore.h"

#include "macro/MacroFile.h"
#include "macro/MacroLimits.h"
#include "platform/DebugLog.h"
#include "profile/AtomicFile.h"
#include "profile/JsonFile.h"
#include "profile/TimestampId.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const QString kMacroSuffix = QStringLiteral(".mac");

// Names are compared without case, so "Macro_1" clashes with "macro_1".
bool Taken(const QStringList& names, const QString& candidate) {
    return names.contains(candidate, Qt::CaseInsensitive);
}

} // namespace

MacroStore::MacroStore(QString folder, QString indexFileName)
    : m_folder(std::move(folder)), m_indexFileName(std::move(indexFileName)) {
    // A trailing '/' is added so that paths can be built by plain concatenation. An empty folder
    // stays empty.
    if (!m_folder.isEmpty() && !m_folder.endsWith(QLatin1Char('/')))
        m_folder += QLatin1Char('/');
}

QString MacroStore::MacroPath(const QString& guid) const {
    return IdFilePath(m_folder, guid, kMacroSuffix);
}

QList<MacroIndexEntry> MacroStore::LoadIndex() const {
    return EntriesOf(ReadJsonFile(IndexPath(), kMaxMacroIndexBytes));
}

QList<MacroIndexEntry> MacroStore::LoadIndexForUpdate() const {
    // A damaged index is kept aside before the new one is written.
    return EntriesOf(ReadJsonFileForUpdate(IndexPath(), kMaxMacroIndexBytes));
}

QList<MacroIndexEntry> MacroStore::EntriesOf(const Json::Value& index) const {
    // A missing, unreadable or unparsable index falls back to scanning the folder. An object
    // without "MacroInfo" gives no entries and no scan.
    if (!index.isObject())
        return FoundMacros();
    const Json::Value& list = JsonAt(index, "MacroInfo");
    QList<MacroIndexEntry> entries;
    for (Json::ArrayIndex i = 0; i < JsonCount(list); ++i)
        entries.append({JsonText(JsonAt(list[i], "MacroName")), JsonText(JsonAt(list[i], "Guid"))});
    return entries;
}

QList<MacroIndexEntry> MacroStore::FoundMacros() const {
    // Ids are creation times, so their order is the order the macros were added in.
    QList<MacroIndexEntry> entries;
    // The file list is sorted by name, so Guids come in ascending order.
    const QStringList files =
        QDir(m_folder).entryList({QStringLiteral("*") + kMacroSuffix}, QDir::Files, QDir::Name);
    for (const QString& file : files) {
        const QString guid = file.chopped(kMacroSuffix.size());
        // A file whose Guid MacroPath refuses is skipped.
        if (MacroPath(guid).isEmpty())
            continue;
        const Json::Value macro = ReadJsonFile(m_folder + file, kMaxMacroFileBytes);
        // Files that do not parse as a JSON object are not listed.
        if (!macro.isObject())
            continue;
        entries.append({JsonText(JsonAt(macro, "MacroName")), guid});
        // The scan stops at 50 entries, the per-device limit.
        if (entries.size() == kMaxMacrosPerDevice)
            break;
    }
    return entries;
}

QStringList MacroStore::Names() const {
    QStringList names;
    for (const MacroIndexEntry& e : LoadIndex())
        names.append(e.name);
    return names;
}

bool MacroStore::WriteIndex(const QList<MacroIndexEntry>& entries) const {
    Json::Value list(Json::arrayValue);
    for (const MacroIndexEntry& e : entries) {
        Json::Value entry(Json::objectValue);
        entry["MacroName"] = JsonString(e.name);
        entry["Guid"] = JsonString(e.guid);
        list.append(entry);
    }
    Json::Value index(Json::objectValue);
    index["MacroInfo"] = list;
    return WriteJsonFile(IndexPath(), index);
}

QString MacroStore::AppendEntry(const QString& name) {
    QList<MacroIndexEntry> entries = LoadIndexForUpdate();
    // The lambda reports a candidate id as taken when a .mac file or an index entry already uses
    // it.
    const QString guid = MakeTimestampId([&](const QString& id) {
        if (QFileInfo::exists(m_folder + id + kMacroSuffix))
            return true;
        for (const MacroIndexEntry& e : entries)
            if (e.guid == id)
                return true;
        return false;
    });
    entries.append({name, guid});
    // When the index cannot be written, the Guid returned is empty.
    return WriteIndex(entries) ? guid : QString();
}

bool MacroStore::RemoveEntry(int index) {
    QList<MacroIndexEntry> entries = LoadIndexForUpdate();
    if (index < 0 || index >= entries.size())
        return false;
    // The macro's file is deleted before the index is rewritten. A file that cannot be removed
    // does not keep the entry.
    const QString path = MacroPath(entries[index].guid);
    if (!path.isEmpty())
        QFile::remove(path);
    entries.removeAt(index);
    return WriteIndex(entries);
}

bool MacroStore::RenameEntry(int index, const QString& name) {
    QList<MacroIndexEntry> entries = LoadIndexForUpdate();
    if (index < 0 || index >= entries.size())
        return false;
    // The new name is not checked against the other names here.
    entries[index].name = name;
    return WriteIndex(entries);
}

QList<MacroEvent> MacroStore::LoadEvents(const QString& guid) const {
    return MacroFile::ReadEvents(MacroPath(guid));
}

MacroStore::SaveStatus MacroStore::SaveMacro(const QString& guid, const QString& name,
                                             const QList<MacroEvent>& events) {
    // The event count is checked before the Guid. Thus 251 events give TooManyEvents even with a
    // bad Guid.
    if (events.size() > kMaxEventsPerMacro)
        return SaveStatus::TooManyEvents;
    const QString path = MacroPath(guid);
    if (path.isEmpty())
        return SaveStatus::BadGuid;
    // Only the macro's own file is written. The index entry, and with it the index name, is left
    // as it is.
    const MacroFile file{events, guid, name};
    return file.Write(path) ? SaveStatus::Saved : SaveStatus::WriteFailed;
}

bool MacroStore::Export(const QString& guid, const QString& destination) const {
    const QString path = MacroPath(guid);
    return !path.isEmpty() && !destination.isEmpty() && CopyFileAtomically(path, destination);
}

MacroStore::ImportResult MacroStore::Import(const QString& source) {
    ImportResult result;
    // The limit of 50 is checked first, before the source is read.
    const QList<MacroIndexEntry> entries = LoadIndexForUpdate();
    if (entries.size() >= kMaxMacrosPerDevice) {
        result.status = ImportStatus::TooManyMacros;
        return result;
    }
    QByteArray bytes;
    // The raw bytes are kept so that the imported file is stored exactly as read.
    if (!ReadWholeFile(source, &bytes, kMaxMacroFileBytes)) {
        result.status = ImportStatus::Unreadable;
        return result;
    }
    // A file that does not parse is still taken; it reads as a macro without actions.
    const Json::Value document = JsonFromBytes(bytes);
    if (JsonCount(JsonAt(document, "Events")) > static_cast<Json::ArrayIndex>(kMaxEventsPerMacro)) {
        result.status = ImportStatus::TooManyEvents;
        return result;
    }
    QStringList names;
    for (const MacroIndexEntry& e : entries)
        names.append(e.name);
    result.name = ImportName(source, names);
    // AppendEntry reloads and writes the index. Only after that is the file written under the new
    // Guid.
    result.guid = AppendEntry(result.name);
    if (result.guid.isEmpty() || !WriteFileAtomically(MacroPath(result.guid), bytes)) {
        TIVREL_DEBUG(QStringLiteral("macro import failed: %1").arg(source));
        result.status = ImportStatus::WriteFailed;
        return result;
    }
    // The new entry was appended last, so its position is the old count: with 3 entries it is 3.
    result.index = static_cast<int>(entries.size());
    result.status = ImportStatus::Imported;
    return result;
}

QString MacroStore::NewName(const QStringList& existing) {
    // With {"macro_1", "MACRO_2"} taken, the loop returns "macro_3".
    for (int k = 1;; ++k) {
        const QString candidate = QString::asprintf("macro_%d", k);
        if (!Taken(existing, candidate))
            return candidate;
    }
}

QString MacroStore::ImportName(const QString& sourcePath, const QStringList& existing) {
    QString candidate = QFileInfo(sourcePath).completeBaseName();
    // Each clash appends the next k to the current candidate and does not replace the earlier
    // suffix.
    for (int k = 1; Taken(existing, candidate); ++k)
        candidate += QString::asprintf("_%d", k);
    return candidate;
}

DeviceMemoryImage::Result MacroStore::BuildImage(const QList<int>& indexes, int capacity) const {
    const QList<MacroIndexEntry> entries = LoadIndex();
    // No positions, or no index file and no macros found, give an empty result. An index that
    // exists but lists no macros still builds an image.
    if (indexes.isEmpty() || (entries.isEmpty() && !QFileInfo::exists(IndexPath())))
        return {};
    std::vector<DeviceMemoryImage::EventList> lists;
    // Each position is read from its file at this point, and a repeated position gives a repeated
    // list.
    for (const int i : indexes) {
        DeviceMemoryImage::EventList list;
        // A position without an entry, like a missing file, is a macro without actions.
        if (i >= 0 && i < entries.size())
            for (const MacroEvent& e : LoadEvents(entries[i].guid))
                list.push_back(BuildDeviceEvent(e));
        lists.push_back(std::move(list));
    }
    return DeviceMemoryImage::Build(lists, capacity);
}
