// Every text the skin names by key exists in every language, and the languages hold the
// same keys: a key left out of one language shows as the bare key on screen.

#include "uikit/UIXmlNode.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The keys of lan_<code>.xml and its companions lan_<code>_*.xml in folder.
QSet<QString> LanguageKeys(const QString& folder, const QString& code) {
    // Keys from the main file and from every companion go into one set, so a key defined in two
    // files counts once and a key in any of them counts as present.
    QSet<QString> keys;
    const QStringList files = QDir(folder).entryList(
        {QStringLiteral("lan_%1.xml").arg(code), QStringLiteral("lan_%1_*.xml").arg(code)},
        QDir::Files);
    for (const QString& file : files) {
        UIXmlNode root;
        // A file that does not parse is skipped rather than failing here, so its keys then show up
        // as missing in TextProblems.
        if (!UIXmlNode::ParseFile(folder + QLatin1Char('/') + file, &root))
            continue;
        // Only the root's direct children are read, and each one's "key" attribute is taken as a
        // text key.
        for (const UIXmlNode& text : root.children)
            keys.insert(text.Attribute(QStringLiteral("key")));
    }
    return keys;
}

// Text keys an element names: "textkey", a menu item's "text", and "text", "tooltip"
// and "tipvalue" of an element whose texts are resource texts.
void CollectKeys(const UIXmlNode& node, QSet<QString>* keys) {
    if (node.HasAttribute(QStringLiteral("textkey")))
        keys->insert(node.Attribute(QStringLiteral("textkey")));
    // Only the exact value "true" makes an element's texts resource texts.
    const bool resource = node.Attribute(QStringLiteral("resourcetext")) == QLatin1String("true");
    if (node.name == QLatin1String("MenuElement") || resource) {
        for (const char* name : {"text", "tooltip", "tipvalue"}) {
            const QString value = node.Attribute(QString::fromLatin1(name));
            // Empty values are skipped. A MenuElement without resourcetext gives only its "text",
            // while a resource-text element gives all three names. For example, Button
            // tooltip="tip" resourcetext="true" yields "tip", but Label text="literal" yields
            // nothing.
            if (!value.isEmpty() && (resource || qstrcmp(name, "text") == 0))
                keys->insert(value);
        }
    }
    for (const UIXmlNode& child : node.children)
        CollectKeys(child, keys);
}

QSet<QString> SkinKeys(const QString& layouts) {
    QSet<QString> keys;
    // Every layout under the folder and its subfolders is read, and files that do not parse add no
    // keys.
    QDirIterator it(layouts, {QStringLiteral("*.xml")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        UIXmlNode root;
        if (UIXmlNode::ParseFile(it.next(), &root))
            CollectKeys(root, &keys);
    }
    return keys;
}

// What is wrong with the skin's texts, one line each; empty when nothing is.
QStringList TextProblems(const QString& skin, const QStringList& languages) {
    QStringList problems;
    const QSet<QString> used = SkinKeys(skin + QStringLiteral("/XML"));
    QList<QSet<QString>> keys;
    for (const QString& code : languages)
        keys.append(LanguageKeys(skin + QStringLiteral("/language"), code));
    // Each language is checked against the skin's keys and against the first language in both
    // directions. For l == 0 both differences are empty, so the first language is reported only
    // for keys the skin uses.
    for (qsizetype l = 0; l < languages.size(); ++l) {
        for (const QString& key : used) {
            if (!keys[l].contains(key))
                problems << QStringLiteral("%1 lacks %2 (used by the skin)").arg(languages[l], key);
        }
        for (const QString& key : keys[0] - keys[l])
            problems
                << QStringLiteral("%1 lacks %2 (%3 has it)").arg(languages[l], key, languages[0]);
        for (const QString& key : keys[l] - keys[0])
            problems
                << QStringLiteral("%1 lacks %2 (%3 has it)").arg(languages[0], key, languages[l]);
    }
    // QSet iteration order is unspecified, and sorting makes the list comparable with a fixed
    // expected list.
    problems.sort();
    return problems;
}

// The first code is the reference language that all others are compared against.
const QStringList kLanguages = {QStringLiteral("en"), QStringLiteral("cn")};

TEST(SkinTexts, EveryLanguageHasEveryKey) {
    const QStringList problems =
        TextProblems(QStringLiteral(TIVREL_SOURCE_DIR "/skin"), kLanguages);
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
}

TEST(SkinTexts, AKeyMissingFromOneLanguageIsFound) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("XML")));
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("language")));
    const auto write = [&dir](const QString& file, const QByteArray& text) {
        QFile f(dir.filePath(file));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    // The skin uses "title" (textkey) and "tip" (a resource-text tooltip). "literal" is not a key
    // because its Label has no resourcetext.
    write(QStringLiteral("XML/panel.xml"),
          "<Panel><Label textkey=\"title\"/><Button tooltip=\"tip\" resourcetext=\"true\"/>"
          "<Label text=\"literal\"/></Panel>");
    write(QStringLiteral("language/lan_en.xml"),
          "<Language><Text key=\"title\">T</Text><Text key=\"tip\">t</Text></Language>");
    // cn has only a companion file, which shows companions are read. Its lacking "tip" gives two
    // lines, and sorted, "(en has it)" comes before "(used by the skin)".
    write(QStringLiteral("language/lan_cn_panel.xml"),
          "<Language><Text key=\"title\">T</Text></Language>");
    EXPECT_EQ(TextProblems(dir.path(), kLanguages),
              (QStringList{"cn lacks tip (en has it)", "cn lacks tip (used by the skin)"}));
}

} // namespace
