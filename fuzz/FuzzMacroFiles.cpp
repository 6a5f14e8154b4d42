// A device folder's macros as the macro panel and the device writes use them: the
// index "macro.config", a macro file, an import of a file from elsewhere, and the
// device memory image built from them.
// Input: written as the index, as the macro file "m1.mac" and as the file imported.

#include "FuzzSupport.h"

#include "macro/DeviceEvent.h"
#include "macro/MacroLimits.h"
#include "macro/MacroStore.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes = fuzz::Bytes(data, size);
    const QString folder = fuzz::FreshFolder();
    fuzz::WriteFile(folder + QLatin1String(MacroStore::kIndexFileName), bytes);
    fuzz::WriteFile(folder + QStringLiteral("m1.mac"), bytes);
    fuzz::WriteFile(folder + QStringLiteral("import.mac"), bytes);

    MacroStore store(folder);
    const QList<MacroIndexEntry> entries = store.LoadIndex();
    store.Names();
    for (const MacroIndexEntry& e : entries)
        store.MacroPath(e.guid);

    const QList<MacroEvent> events = store.LoadEvents(QStringLiteral("m1"));
    for (const MacroEvent& e : events) {
        if (e.delay < 0 || e.ShownDelay() > kMaxMacroDelay)
            std::abort();
        BuildDeviceEvent(e);
    }
    for (const int capacity : {DeviceMemoryImage::kUnlimited, 0, 128, 768}) {
        const DeviceMemoryImage::Result image = store.BuildImage({0, 1, -1, 60}, capacity);
        if (image.overflow < 0 || image.bytes.size() > DeviceMemoryImage::kMaxImageSize)
            std::abort();
    }

    // A saved macro reads back as it was.
    if (store.SaveMacro(QStringLiteral("m2"), QStringLiteral("copy"), events) ==
            MacroStore::SaveStatus::Saved &&
        store.LoadEvents(QStringLiteral("m2")) != events)
        std::abort();

    const MacroStore::ImportResult imported = store.Import(folder + QStringLiteral("import.mac"));
    if (imported.status == MacroStore::ImportStatus::Imported)
        store.LoadEvents(imported.guid);
    store.RenameEntry(0, QStringLiteral("renamed"));
    store.RemoveEntry(0);
    store.AppendEntry(store.NewName());
    return 0;
}
