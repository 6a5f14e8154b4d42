#pragma once

// The skin's resource list ("res.xml": layouts, images and style sheets by
// name) and the language tables (text key -> text).
//
// Language files live in the skin's "language" folder:
//   <Language><Text key="message_text_22">...</Text>...</Language>
// Loading "lan_en.xml" also loads its companions "lan_en_*.xml" (sorted), so
// that each module ships its own texts.

#include "uikit/UIDefines.h"

#include <QHash>
#include <QString>
#include <QStringList>

class CResourceManager {
public:
    static CResourceManager* GetInstance();
    // Forgets resources and texts (the program's teardown).
    void Release();

    // Reads the resource list, relative to the skin folder unless absolute.
    bool LoadResource(const QString& resFile, const QString& type = {});
    // Full path of a layout: a resource name from the list or a path in the skin folder.
    QString GetXmlPath(const QString& name) const;
    // Full path of an image: a resource name, a file in the skin folder, or the name as given.
    QString GetImagePath(const QString& name) const;
    // The skin's style sheets, joined.
    QString GetStyleSheet() const { return m_styleSheet; }
    // A named attribute list (<Style name="..." value="attr=&quot;x&quot; ..."/>), which a
    // control's "style" attribute applies; empty when unknown.
    QString GetStyle(const QString& name) const { return m_styles.value(name); }

    void SetLanguage(const QString& name) { m_language = name; }
    QString GetLanguage() const { return m_language; }
    // Replaces the tables with the file and its companions and retranslates
    // every open window. False when the main file cannot be read.
    bool LoadLanguage(const QString& file);
    QString GetLanguageFile() const { return m_languageFile; }
    // Re-reads the current language files, lets the query interface override
    // texts and retranslates every open window.
    void ReloadText();
    void SetTextQueryInterface(IQueryControlText* query) { m_pQuery = query; }

    // The text of a key: the tables, then the query interface, else the key itself.
    QString GetText(const QString& key, const QString& type = {}) const;
    bool HasText(const QString& key) const { return m_texts.contains(key); }
    void AddText(const QString& key, const QString& text) { m_texts.insert(key, text); }
    void ResetTextMap() { m_texts.clear(); }

    // The skin's language folder (with a trailing slash).
    static QString LanguageFolder();

private:
    CResourceManager() = default;
    bool LoadLanguageFile(const QString& path);
    static QString SkinPath(const QString& relative);

    QHash<QString, QString> m_layouts;
    QHash<QString, QString> m_images;
    // Names looked up in the skin folder, by skin folder and name: painting asks for
    // the same images many times a second and must not touch the disk each time.
    mutable QHash<QString, QString> m_resolvedImages;
    QString m_styleSheet;
    QHash<QString, QString> m_styles;
    QString m_language;
    QString m_languageFile;
    QHash<QString, QString> m_texts;
    IQueryControlText* m_pQuery = nullptr;
};
