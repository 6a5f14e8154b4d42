/*
 * Reads the language list from a JSON file in the data folder, caches it and finds the stored
 * language's index. Apply switches to a language: it rebuilds the fonts for certain languages,
 * sets and loads the resource manager's texts, stores the language id in the program settings and
 * calls the applied callback.
 */
#include "ui/LanguageController.h"

#include "platform/DebugLog.h"
#include "profile/DataFolders.h"
#include "profile/JsonFile.h"
#include "uikit/CPaintManagerUI.h"
#include "uikit/CResourceManager.h"

#include "platform/ProgramSettings.h"
#include <QFont>

#include <QSettings>

#include <array>

namespace {

struct FontRow {
    // Used for the default font instead of an added one.
    int id; // -1: the default font
    int size;
    bool bold;
    bool underline;
};

// The row with id -1 sets the default font; every other row is added under its id with its size,
// bold and underline flags.
constexpr std::array<FontRow, 15> kFontTable = {{
    {-1, 14, false, false},
    {0, 15, false, false},
    {1, 14, false, true},
    {2, 18, false, false},
    {3, 30, false, false},
    {4, 16, false, false},
    {5, 20, false, false},
    {6, 22, false, false},
    {7, 14, false, false},
    {8, 12, false, false},
    {9, 11, false, false},
    {10, 10, false, false},
    {12, 8, false, false},
    {11, 28, false, false},
    {50, 18, true, false},
}};

// Languages whose scripts need the font set rebuilt when switching to or from them.
constexpr std::array<int, 3> kFontLanguages = {0, 2, 15};

// A missing or non-string value gives an empty string.
QString Text(const Json::Value& entry, const char* key) {
    const Json::Value& v = entry[key];
    return v.isString() ? QString::fromStdString(v.asString()) : QString();
}

} // namespace

QList<LanguageEntry> ReadLanguageList(const QString& path) {
    QList<LanguageEntry> list;
    // Gives an empty list unless the file is an object with a "Language" array. Entries that are
    // not objects are skipped, and an entry without an integer id gets 0.
    const Json::Value doc = ReadJsonFile(path, kMaxSettingsFileBytes);
    if (!doc.isObject() || !doc["Language"].isArray())
        return list;
    for (const Json::Value& e : doc["Language"]) {
        if (!e.isObject())
            continue;
        LanguageEntry entry;
        entry.name = Text(e, "Language_name");
        entry.file = Text(e, "Language_file");
        entry.textKey = Text(e, "Language_text");
        entry.id = e["Language_ID"].isIntegral() ? e["Language_ID"].asInt() : 0;
        list.append(entry);
    }
    return list;
}

QString LanguageController::ListPath() {
    return DefaultDataFolder() + QStringLiteral("Language.config");
}

const QList<LanguageEntry>& LanguageController::Entries() const {
    // Read once into the mutable cache on first use, so later changes to the file are not seen.
    if (!m_entries)
        m_entries = ReadLanguageList(ListPath());
    return *m_entries;
}

int LanguageController::StoredIndex() const {
    bool ok = false;
    // A missing or non-integer setting, or an id not in the list, gives index 0.
    const int id = tivrel::ProgramSettings().value(QLatin1String(kSettingsKey)).toInt(&ok);
    if (!ok)
        return 0;
    const QList<LanguageEntry>& list = Entries();
    for (int i = 0; i < list.size(); ++i) {
        if (list[i].id == id)
            return i;
    }
    return 0;
}

bool LanguageController::NeedsFontRebuild(int from, int to) {
    // -1 means nothing has been applied yet, so the first Apply always builds the fonts. Otherwise
    // a rebuild is needed when either side is listed: from 1 to 2 is true because 2 is listed, and
    // from 1 to 3 is false.
    if (from == -1)
        return true;
    for (int i : kFontLanguages) {
        if (from == i || to == i)
            return true;
    }
    return false;
}

void LanguageController::RebuildFonts() {
    // Every shared and window font is removed before the table is added again, so ids are not
    // added twice.
    CPaintManagerUI::RemoveAllSharedFonts();
    m_pm.RemoveAllFonts();
    const QString family = QString::fromLatin1(kFontFamily);
    // Not a font Linux desktops carry: let it fall back to fonts that cover every script.
    if (QFont::substitutes(family).isEmpty()) {
        QFont::insertSubstitutions(family,
                                   {QStringLiteral("Noto Sans"), QStringLiteral("Noto Sans CJK SC"),
                                    QStringLiteral("DejaVu Sans")});
    }
    for (const FontRow& row : kFontTable) {
        if (row.id < 0)
            m_pm.SetDefaultFont(family, row.size, row.bold, row.underline);
        else
            m_pm.AddFont(row.id, family, row.size, row.bold, row.underline, false, true);
    }
    ++m_fontRebuilds;
}

// Each start applies the stored language: the settings file is written only when it changes.
void LanguageController::StoreLanguageId(int id) {
    QSettings settings = tivrel::ProgramSettings();
    bool stored = false;
    // toInt(&stored) makes a missing or non-integer value count as different, so it is written.
    if (settings.value(QLatin1String(kSettingsKey)).toInt(&stored) == id && stored)
        return;
    settings.setValue(QLatin1String(kSettingsKey), id);
    settings.sync();
    if (settings.status() == QSettings::NoError)
        TIVREL_DEBUG(QStringLiteral("写成功！"));
}

bool LanguageController::Apply(int index) {
    // Applying the current index again does nothing and returns false.
    if (index == m_index)
        return false;
    // The font decision must use the old m_index, so it comes before the assignment.
    if (NeedsFontRebuild(m_index, index))
        RebuildFonts();
    m_index = index;
    const QList<LanguageEntry>& list = Entries();
    // An index outside the list gives an empty entry: an empty language name, no file loaded and
    // no id stored, though the texts are still reloaded and the callback still runs.
    const LanguageEntry entry = index >= 0 && index < list.size() ? list[index] : LanguageEntry{};
    CResourceManager* resources = CResourceManager::GetInstance();
    resources->SetLanguage(entry.name);
    if (!entry.file.isEmpty())
        resources->LoadLanguage(entry.file);
    resources->ReloadText();
    if (index >= 0 && index < list.size())
        StoreLanguageId(entry.id);
    if (m_applied)
        m_applied();
    return true;
}
