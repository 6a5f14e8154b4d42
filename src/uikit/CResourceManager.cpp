/*
 * Holds the skin's named layouts, images and attribute styles, plus its joined style sheets, all
 * read from one resource list. Also holds the text tables of the current language. Relative paths
 * are resolved against CPaintManagerUI's resource path. Image names looked up on disk are cached
 * in m_resolvedImages, which LoadResource empties. Language loading swaps in fresh tables and asks
 * CPaintManagerUI to retranslate, and the query interface serves as a fallback or an override
 * source of texts.
 */
#include "uikit/CResourceManager.h"

#include "platform/DebugLog.h"
#include "uikit/CPaintManagerUI.h"
#include "uikit/UIXmlNode.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

CResourceManager* CResourceManager::GetInstance() {
    static CResourceManager manager;
    return &manager;
}

void CResourceManager::Release() {
    m_layouts.clear();
    m_images.clear();
    m_resolvedImages.clear();
    m_styleSheet.clear();
    m_styles.clear();
    m_texts.clear();
    m_languageFile.clear();
    m_pQuery = nullptr;
}

// Backslashes become slashes first, so 'img\bg.png' and 'img/bg.png' resolve alike. Absolute paths
// pass unchanged.
QString CResourceManager::SkinPath(const QString& relative) {
    QString path = relative;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (QDir::isAbsolutePath(path))
        return path;
    return CPaintManagerUI::GetResourcePath() + path;
}

bool CResourceManager::LoadResource(const QString& resFile, const QString& type) {
    (void)type;
    m_resolvedImages.clear();
    UIXmlNode root;
    QString error;
    if (!UIXmlNode::ParseFile(SkinPath(resFile), &root, &error)) {
        TIVREL_DEBUG(QStringLiteral("skin resource list not loaded: %1").arg(error));
        return false;
    }
    // A repeated name replaces the earlier entry. A Style with a value attribute is a named
    // attribute list. One without is a style sheet file, appended in list order; a file that
    // cannot be opened is skipped and the load still succeeds.
    for (const UIXmlNode& node : root.children) {
        const QString name = node.Attribute(QStringLiteral("name"));
        const QString file = node.Attribute(QStringLiteral("file"));
        if (node.name == QLatin1String("Layout")) {
            m_layouts.insert(name, file);
        } else if (node.name == QLatin1String("Image")) {
            m_images.insert(name, file);
        } else if (node.name == QLatin1String("Style") &&
                   node.HasAttribute(QStringLiteral("value"))) {
            m_styles.insert(name, node.Attribute(QStringLiteral("value")));
        } else if (node.name == QLatin1String("Style")) {
            QFile qss(SkinPath(file));
            if (qss.open(QIODevice::ReadOnly)) {
                QString text = QString::fromUtf8(qss.readAll());
                // Style sheets name skin images as $SKIN/...
                text.replace(QLatin1String("$SKIN/"), CPaintManagerUI::GetResourcePath());
                m_styleSheet += text + QLatin1Char('\n');
            }
        }
    }
    return true;
}

QString CResourceManager::GetXmlPath(const QString& name) const {
    if (auto it = m_layouts.constFind(name); it != m_layouts.constEnd())
        return SkinPath(*it);
    return SkinPath(name);
}

// Lookup order: a name from the list, then an absolute or Qt resource (':/') path as given, then
// the skin folder.
QString CResourceManager::GetImagePath(const QString& name) const {
    if (name.isEmpty())
        return {};
    if (auto it = m_images.constFind(name); it != m_images.constEnd())
        return SkinPath(*it);
    QString path = name;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (QDir::isAbsolutePath(path) || path.startsWith(QLatin1String(":/")))
        return path;
    // The key includes the skin folder, so switching skins does not reuse the old folder's
    // answers. The answer is cached whether or not the file exists, so an image added to disk
    // later is seen only after LoadResource.
    const QString key = CPaintManagerUI::GetResourcePath() + QLatin1Char('\n') + path;
    if (auto it = m_resolvedImages.constFind(key); it != m_resolvedImages.constEnd())
        return *it;
    const QString inSkin = CPaintManagerUI::GetResourcePath() + path;
    const QString resolved = QFileInfo::exists(inSkin) ? inSkin : path;
    m_resolvedImages.insert(key, resolved);
    return resolved;
}

QString CResourceManager::LanguageFolder() {
    return CPaintManagerUI::GetResourcePath() + QStringLiteral("language/");
}

bool CResourceManager::LoadLanguageFile(const QString& path) {
    UIXmlNode root;
    QString error;
    if (!UIXmlNode::ParseFile(path, &root, &error)) {
        TIVREL_DEBUG(QStringLiteral("language file not loaded: %1").arg(error));
        return false;
    }
    // Texts are added to the current table. A value attribute wins over the element's text, and
    // entries without a key are skipped.
    for (const UIXmlNode& node : root.children) {
        const QString key = node.Attribute(QStringLiteral("key"));
        if (node.name == QLatin1String("Text") && !key.isEmpty())
            m_texts.insert(key, node.HasAttribute(QStringLiteral("value"))
                                    ? node.Attribute(QStringLiteral("value"))
                                    : node.text);
    }
    return true;
}

bool CResourceManager::LoadLanguage(const QString& file) {
    QString path = file;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!QDir::isAbsolutePath(path))
        path = LanguageFolder() + path;
    // The tables are swapped out, so the new language starts empty rather than merging with the
    // old one.
    QHash<QString, QString> previous;
    previous.swap(m_texts);
    if (!LoadLanguageFile(path)) {
        // A missing language keeps the texts in force.
        m_texts.swap(previous);
        return false;
    }
    m_languageFile = path;
    const QFileInfo info(path);
    // Companions load after the main file in name order and override its keys. One that cannot be
    // read is skipped.
    const QStringList companions = info.dir().entryList(
        {info.completeBaseName() + QStringLiteral("_*.") + info.suffix()}, QDir::Files, QDir::Name);
    for (const QString& companion : companions)
        LoadLanguageFile(info.dir().filePath(companion));
    CPaintManagerUI::RetranslateAll();
    return true;
}

void CResourceManager::ReloadText() {
    if (!m_languageFile.isEmpty())
        LoadLanguage(m_languageFile);
    if (m_pQuery) {
        // Every key already loaded is offered to the query interface with an empty type. A
        // non-empty answer replaces the table's text.
        for (auto it = m_texts.begin(); it != m_texts.end(); ++it) {
            const QString text = m_pQuery->QueryControlText(it.key(), {});
            if (!text.isEmpty())
                it.value() = text;
        }
    }
    CPaintManagerUI::RetranslateAll();
}

QString CResourceManager::GetText(const QString& key, const QString& type) const {
    if (auto it = m_texts.constFind(key); it != m_texts.constEnd())
        return *it;
    if (m_pQuery) {
        const QString text = m_pQuery->QueryControlText(key, type);
        if (!text.isEmpty())
            return text;
    }
    // An unknown key is shown as itself.
    return key;
}
