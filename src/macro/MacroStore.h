#pragma once

// A device's macros: the index "macro.config" in the device data folder and one file
// per macro named by its Guid. Key bindings refer to macros by index position.

#include "macro/DeviceMemoryImage.h"
#include "macro/MacroEvent.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <json/json.h>

struct MacroIndexEntry {
    QString name; // "MacroName"
    QString guid; // "Guid"
    friend bool operator==(const MacroIndexEntry&, const MacroIndexEntry&) = default;
};

class MacroStore {
public:
    static constexpr char kIndexFileName[] = "macro.config";
    // The index of pages without a macro panel; nothing writes it.
    static constexpr char kPadIndexFileName[] = "kavro_macro.config";

    enum class SaveStatus { Saved, TooManyEvents, BadGuid, WriteFailed };
    enum class ImportStatus {
        Imported,
        TooManyMacros, // "message_text_33"
        Unreadable,    // nothing changes
        TooManyEvents, // "message_text_35"
        WriteFailed,
    };
    struct ImportResult {
        ImportStatus status = ImportStatus::Unreadable;
        int index = -1;
        QString name;
        QString guid;
    };

    // folder ends with '/'; indexFileName is "macro.config" or "kavro_macro.config".
    explicit MacroStore(QString folder,
                        QString indexFileName = QString::fromLatin1(kIndexFileName));

    QString Folder() const { return m_folder; }
    QString IndexPath() const { return m_folder + m_indexFileName; }
    // Folder + guid + ".mac"; empty for a Guid that is not a plain file name, so that an
    // index naming "../x" never reaches outside the folder.
    QString MacroPath(const QString& guid) const;

    // The entries in order. Without a readable index, the macros found in their own
    // files, oldest first (each names itself); none when there are none.
    QList<MacroIndexEntry> LoadIndex() const;
    QStringList Names() const;
    int Count() const { return static_cast<int>(LoadIndex().size()); }

    // Appends {name, new Guid}, writes the index, returns the Guid (empty on failure).
    QString AppendEntry(const QString& name);
    // Deletes the macro's file and removes the entry. Bindings are the caller's.
    bool RemoveEntry(int index);
    bool RenameEntry(int index, const QString& name);

    // The macro's events; empty when its file is missing, unreadable or its Guid unsafe.
    QList<MacroEvent> LoadEvents(const QString& guid) const;
    // Writes the macro's file; more than 250 events are refused.
    SaveStatus SaveMacro(const QString& guid, const QString& name, const QList<MacroEvent>& events);
    // Copies the macro's file to destination.
    bool Export(const QString& guid, const QString& destination) const;
    // Adds the file at source as a new macro (see ImportStatus).
    ImportResult Import(const QString& source);

    // First free "macro_%d" (case ignored).
    static QString NewName(const QStringList& existing);
    QString NewName() const { return NewName(Names()); }
    // The source's base name, with "_%d" appended per clash (x, x_1, x_1_2).
    static QString ImportName(const QString& sourcePath, const QStringList& existing);

    // The image of the macros at the given index positions, in that order, for a device
    // of capacity bytes. Nothing to write (no index, no positions) gives overflow 0 and
    // no bytes.
    DeviceMemoryImage::Result BuildImage(const QList<int>& indexes, int capacity) const;

private:
    bool WriteIndex(const QList<MacroIndexEntry>& entries) const;
    // LoadIndex before the index is written anew: a damaged one is kept aside.
    QList<MacroIndexEntry> LoadIndexForUpdate() const;
    QList<MacroIndexEntry> EntriesOf(const Json::Value& index) const;
    QList<MacroIndexEntry> FoundMacros() const;

    QString m_folder;
    QString m_indexFileName;
};
