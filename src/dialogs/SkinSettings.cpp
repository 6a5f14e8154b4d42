/*
 * Keeps the user's background choice in the settings file and brings in the user's own background
 * picture. The Store functions write their key pairs into one section through Store. Load reads
 * MODE and hands the matching value to LoadColour, LoadCustom or LoadImage, and each of these
 * checks the value again and gives nullopt when it cannot be shown. Import runs Check, decodes the
 * picture, crops and shrinks it with Fitted, and writes it as PNG under a new name, then deletes
 * older copies. LoadCustom rebuilds the path from the data folder, so StoreCustom must be given a
 * plain name that matches IsStoredName.
 */
#include "dialogs/SkinSettings.h"

#include "platform/DebugLog.h"
#include "profile/AtomicFile.h"
#include "profile/DataFolders.h"
#include "profile/IniFile.h"
#include "uikit/CPaintManagerUI.h"
#include "uikit/CResourceManager.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QRegularExpression>

namespace {

constexpr char kModeImage[] = "image";
constexpr char kModeColour[] = "color";
constexpr char kModeCustom[] = "custom";
constexpr char kCustomPrefix[] = "skin_custom_";

// Turns one of the Latin-1 constants into a QString for the section and key names.
QString Key(const char* key) {
    return QString::fromLatin1(key);
}

// All pairs go to the section in a single SetValues call. A failure gives false and a debug line
// naming the file.
bool Store(const QList<std::pair<QString, QString>>& values) {
    IniFile file(SkinSettings::Path());
    if (file.SetValues(Key(SkinSettings::kSection), values))
        return true;
    TIVREL_DEBUG(QStringLiteral("background choice not stored in %1").arg(SkinSettings::Path()));
    return false;
}

// A skin picture named in the settings file: only a file inside the skin folder.
bool IsSkinPicture(const QString& image) {
    // Checks the text before touching the disk: backslashes, absolute paths and any ".." part are
    // refused. For example, "a/../b.png" splits into "a", "..", "b.png" and fails.
    if (image.isEmpty() || image.contains(QLatin1Char('\\')) || QDir::isAbsolutePath(image) ||
        image.split(QLatin1Char('/')).contains(QStringLiteral("..")))
        return false;
    // Canonical paths resolve links, so a link that leads out of the skin folder fails. The added
    // '/' keeps a folder like "/skins/a2" from passing as inside "/skins/a", and an unresolvable
    // skin folder gives an empty path, which is refused.
    const QFileInfo file(CResourceManager::GetInstance()->GetImagePath(image));
    const QString skin = QFileInfo(CPaintManagerUI::GetResourcePath()).canonicalFilePath();
    return file.isFile() && !skin.isEmpty() &&
           file.canonicalFilePath().startsWith(skin + QLatin1Char('/'));
}

std::optional<SkinChangedParam> LoadColour(const QString& text) {
    bool ok = false;
    const DWORD colour = text.toUInt(&ok, 16);
    // The text needs exactly 8 hexadecimal digits and a nonzero top byte. "FF203040" is accepted,
    // "00FFFFFF" is refused for its zero top byte, and "FFF" is refused for its length.
    if (!ok || text.size() != 8 || (colour & 0xFF000000u) == 0)
        return std::nullopt;
    // The colour form of the result: true, the colour and no path. The two picture loaders pass
    // false, 0 and a path instead.
    return SkinChangedParam{true, colour, {}};
}

std::optional<SkinChangedParam> LoadCustom(const QString& name) {
    // Only a name of the copy pattern gets joined to the data folder, so a hand-edited "../x.png"
    // stops here.
    if (!CustomBackground::IsStoredName(name))
        return std::nullopt;
    const QString path = ApplicationDataFolder() + name;
    // The stored copy is checked again with the import limits, so a deleted or damaged copy gives
    // nothing.
    if (CustomBackground::Check(path) != CustomBackground::Refusal::None)
        return std::nullopt;
    return SkinChangedParam{false, 0, path};
}

std::optional<SkinChangedParam> LoadImage(const IniFile& file) {
    const QString section = Key(SkinSettings::kSection);
    const QString flags = file.Value(section, Key(SkinSettings::kFlagsKey));
    // FLAGS "0" gives the default picture without reading IMAGE. Any FLAGS other than "0" or "1"
    // gives nothing.
    if (flags == QLatin1String("0"))
        return SkinChangedParam{false, 0, Key(SkinSettings::kDefaultImage)};
    const QString image = file.Value(section, Key(SkinSettings::kImageKey));
    if (flags != QLatin1String("1") || !IsSkinPicture(image))
        return std::nullopt;
    return SkinChangedParam{false, 0, image};
}

// Stamp 1234 gives "skin_custom_1234.png", which matches IsStoredName's 1 to 20 digits.
QString CopyName(qint64 stamp) {
    return QStringLiteral("%1%2.png").arg(QLatin1String(kCustomPrefix)).arg(stamp);
}

void RemoveOtherCopies(const QString& folder, const QString& keep) {
    // The wildcard lists every file with the prefix, and IsStoredName then narrows that list. A
    // file like "skin_custom_a.txt" therefore stays.
    const QStringList names =
        QDir(folder).entryList({Key(kCustomPrefix) + QLatin1Char('*')}, QDir::Files);
    for (const QString& name : names) {
        if (name != keep && CustomBackground::IsStoredName(name))
            QFile::remove(folder + name);
    }
}

} // namespace

namespace SkinSettings {

QString Path() {
    return ApplicationDataFolder() + QLatin1String(kFileName);
}

// MODE is set to "image" as well, so Load goes to LoadImage even after a colour or custom choice.
bool StoreSkinImage(const QString& image) {
    return Store({{Key(kFlagsKey), QStringLiteral("1")},
                  {Key(kImageKey), image},
                  {Key(kModeKey), Key(kModeImage)}});
}

bool StoreDefault() {
    return Store({{Key(kFlagsKey), QStringLiteral("0")},
                  {Key(kImageKey), Key(kDefaultImage)},
                  {Key(kModeKey), Key(kModeImage)}});
}

bool StoreColour(DWORD colour) {
    // Only MODE and COLOR are written. The colour is zero-padded to 8 uppercase digits, for
    // example 0xFF00FF00 gives "FF00FF00", which is the form LoadColour requires.
    return Store(
        {{Key(kModeKey), Key(kModeColour)},
         {Key(kColorKey), QStringLiteral("%1").arg(colour, 8, 16, QLatin1Char('0')).toUpper()}});
}

bool StoreCustom(const QString& fileName) {
    // Load accepts only a name matching IsStoredName, so a full path stored here would not load
    // back.
    return Store({{Key(kModeKey), Key(kModeCustom)}, {Key(kCustomKey), fileName}});
}

std::optional<SkinChangedParam> Load() {
    const IniFile file(Path());
    const QString section = Key(kSection);
    // A missing or unknown MODE falls to LoadImage, so a file holding only FLAGS and IMAGE still
    // loads.
    const QString mode = file.Value(section, Key(kModeKey));
    std::optional<SkinChangedParam> stored;
    if (mode == QLatin1String(kModeColour))
        stored = LoadColour(file.Value(section, Key(kColorKey)));
    else if (mode == QLatin1String(kModeCustom))
        stored = LoadCustom(file.Value(section, Key(kCustomKey)));
    else
        stored = LoadImage(file);
    if (!stored)
        TIVREL_DEBUG(QStringLiteral("no stored background to show in %1").arg(Path()));
    return stored;
}

} // namespace SkinSettings

namespace CustomBackground {

QString MessageKey(Refusal refusal) {
    switch (refusal) {
    case Refusal::NotAPicture:
        return QStringLiteral("skin_custom_not_picture");
    case Refusal::TooLarge:
        return QStringLiteral("skin_custom_too_large");
    case Refusal::NotStored:
        return QStringLiteral("skin_custom_not_stored");
    case Refusal::None:
        break;
    }
    // Refusal::None gives an empty key.
    return {};
}

// The cheap file checks run first, then QImageReader reads only the header for the format and
// size. An 8000x6000 picture (48,000,000 pixels) is TooLarge, and a format that reports no size is
// NotAPicture.
Refusal Check(const QString& source) {
    const QFileInfo info(source);
    if (!info.isFile() || !info.isReadable())
        return Refusal::NotAPicture;
    if (info.size() > kMaxBytes)
        return Refusal::TooLarge;
    QImageReader reader(source);
    // The format comes from the bytes, so a misleading extension does not matter.
    reader.setDecideFormatFromContent(true);
    if (!reader.canRead())
        return Refusal::NotAPicture;
    const QSize size = reader.size();
    if (!size.isValid())
        return Refusal::NotAPicture;
    if (size.width() > kMaxSide || size.height() > kMaxSide ||
        qint64{size.width()} * size.height() > kMaxPixels)
        return Refusal::TooLarge;
    return Refusal::None;
}

// A 3000x1000 image fitted to 1500x960 gives a part of 1562x1000 (1000*1500/960, rounded down).
// The crop starts at x 719, and the result is then scaled to 1500x960. A 750x480 image is kept as
// it is, because nothing is enlarged.
QImage Fitted(const QImage& image, QSize size) {
    if (image.isNull() || size.isEmpty())
        return {};
    // The largest centred part with the proportions of size.
    QSize part = size.scaled(image.size(), Qt::KeepAspectRatio);
    // boundedTo keeps rounding from reaching past the image. expandedTo keeps the crop from being
    // empty: a 1x1000 image gives a height of 1*960/1500 = 0, which is raised to 1.
    part = part.boundedTo(image.size()).expandedTo(QSize(1, 1));
    const QRect crop(
        QPoint((image.width() - part.width()) / 2, (image.height() - part.height()) / 2), part);
    QImage out = image.copy(crop);
    // The part has size's proportions up to a pixel of rounding: scale to size itself.
    if (out.width() > size.width() || out.height() > size.height())
        out = out.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return out;
}

// Check reads only the header, so the full decode can still fail, and that failure also counts as
// NotAPicture.
QString Import(const QString& source, Refusal* why) {
    Refusal refusal = Check(source);
    QImage image;
    if (refusal == Refusal::None) {
        QImageReader reader(source);
        reader.setDecideFormatFromContent(true);
        image = reader.read();
        if (image.isNull())
            refusal = Refusal::NotAPicture;
    }
    if (refusal != Refusal::None) {
        TIVREL_DEBUG(
            QStringLiteral("background picture %1 refused (%2)").arg(source, MessageKey(refusal)));
        if (why)
            *why = refusal;
        return {};
    }
    QByteArray png;
    QBuffer buffer(&png);
    // The PNG is built in memory and written to disk in one call, so a failed encode leaves no
    // file behind.
    buffer.open(QIODevice::WriteOnly);
    const QString folder = ApplicationDataFolder();
    // A new name for each picture: images are cached by their path.
    qint64 stamp = QDateTime::currentMSecsSinceEpoch();
    // The stamp goes up until no file has that name, so two imports in the same millisecond get
    // different names.
    while (QFileInfo::exists(folder + CopyName(stamp)))
        ++stamp;
    const QString name = CopyName(stamp);
    // On failure, why becomes NotStored and the older copies stay untouched.
    if (!Fitted(image, kStoredSize).save(&buffer, "PNG") ||
        !WriteFileAtomically(folder + name, png)) {
        TIVREL_DEBUG(QStringLiteral("background picture %1 not stored in %2").arg(source, folder));
        if (why)
            *why = Refusal::NotStored;
        return {};
    }
    // Older copies are deleted only after the new one is written, so a failed import keeps the
    // copy the settings may still name.
    RemoveOtherCopies(folder, name);
    if (why)
        *why = Refusal::None;
    // The result is a full path, while StoreCustom expects only the file name.
    return folder + name;
}

bool IsStoredName(const QString& name) {
    // The pattern is anchored at both ends. Twenty digits cover any positive qint64 stamp.
    // "skin_custom_12.png" matches, but "skin_custom_12.png.bak" and "sub/skin_custom_1.png" do
    // not.
    static const QRegularExpression pattern(QStringLiteral("^skin_custom_[0-9]{1,20}\\.png$"));
    return pattern.match(name).hasMatch();
}

} // namespace CustomBackground
