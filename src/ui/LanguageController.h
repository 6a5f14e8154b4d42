#pragma once

// The program's language: the list in "Language.config" (default data folder),
// the stored choice ("LANGUAGE" in the program's settings, a language ID), and
// applying a language to the skin's texts and fonts.

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class CPaintManagerUI;

struct LanguageEntry {
    QString name;    // "Language_name"
    QString file;    // "Language_file"
    int id = 0;      // "Language_ID"
    QString textKey; // "Language_text"
};

// The entries of a language list; empty when the file is missing or broken.
QList<LanguageEntry> ReadLanguageList(const QString& path);

class LanguageController {
public:
    static constexpr char kSettingsKey[] = "LANGUAGE";
    static constexpr char kFontFamily[] = "Verdana Unicode MS";

    explicit LanguageController(CPaintManagerUI& pm) : m_pm(pm) {}

    // "Language.config" of the default data folder.
    static QString ListPath();
    // Read once, when first needed.
    const QList<LanguageEntry>& Entries() const;

    // The index of the stored language ID in the list; 0 when nothing matches.
    int StoredIndex() const;
    int Index() const { return m_index; }

    // Applies language i (nothing when it is already in use). Returns whether it did.
    bool Apply(int index);

    // Whether a switch between these indexes rebuilds the fonts.
    static bool NeedsFontRebuild(int from, int to);
    int FontRebuildCount() const { return m_fontRebuilds; }

    // Called after a language was applied (repaint, tell the other windows).
    void SetAppliedHandler(std::function<void()> handler) { m_applied = std::move(handler); }

private:
    void RebuildFonts();
    static void StoreLanguageId(int id);

    CPaintManagerUI& m_pm;
    int m_index = -1;
    int m_fontRebuilds = 0;
    mutable std::optional<QList<LanguageEntry>> m_entries;
    std::function<void()> m_applied;
};
