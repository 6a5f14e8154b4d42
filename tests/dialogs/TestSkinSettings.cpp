// The stored background choice ("main.ini") and the user's own background pictures:
// what is stored, what is shown again at start (and what is not: values edited into
// something unsafe or gone), which pictures are refused, and how an accepted one is
// fitted to the window.

#include "dialogs/SkinChange.h"
#include "dialogs/SkinSettings.h"
#include "profile/DataFolders.h"
#include "profile/IniFile.h"
#include "uikit/CPaintManagerUI.h"
#include "uikit/CResourceManager.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Each test gets its own data home and picture folder; the override is set before any stored value
// is read or written and cleared in TearDown, and the shipped skin's resources are loaded anew.
class SkinSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // isValid is false when a temporary folder could not be made; the test then stops before
        // anything is redirected.
        ASSERT_TRUE(dataDir.isValid() && pictures.isValid());
        SetDataHomeOverride(dataDir.path());
        CPaintManagerUI::SetResourcePath(QStringLiteral(TIVREL_SOURCE_DIR "/skin"));
        CResourceManager::GetInstance()->Release();
        ASSERT_TRUE(CResourceManager::GetInstance()->LoadResource(QStringLiteral("res.xml")));
    }
    void TearDown() override {
        CResourceManager::GetInstance()->Release();
        SetDataHomeOverride(QString());
    }

    // Reads one key of the [SKINIMAGE] section back from the stored file through IniFile.
    QString Value(const char* key) const {
        return IniFile(SkinSettings::Path())
            .Value(QStringLiteral("SKINIMAGE"), QString::fromLatin1(key));
    }
    void WriteSettings(const QByteArray& text) {
        QFile file(SkinSettings::Path());
        // Truncate, so each case replaces the whole file; the "nothing stored" case leaves an
        // empty file.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }
    // A picture of w x h: left half red, right half blue.
    QString Picture(const QString& name, int w, int h, const char* format = "PNG") {
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(Qt::red);
        // The blue half starts at w / 2, so an odd width gives blue the extra column; at 3000
        // wide, red is 0-1499 and blue 1500-2999.
        QPainter(&image).fillRect(w / 2, 0, w - w / 2, h, Qt::blue);
        // Saved in the pictures folder, outside the data home, like a file a user picks elsewhere.
        const QString path = pictures.filePath(name);
        EXPECT_TRUE(image.save(path, format));
        return path;
    }

    QTemporaryDir dataDir;
    QTemporaryDir pictures;
};

TEST_F(SkinSettingsTest, EachChoiceIsStoredBesideTheFlagsAndImage) {
    // A skin picture is stored as FLAGS 1 together with its path.
    ASSERT_TRUE(SkinSettings::StoreSkinImage(QStringLiteral("common/bg_aurora.png")));
    EXPECT_EQ(Value("FLAGS"), QStringLiteral("1"));
    EXPECT_EQ(Value("IMAGE"), QStringLiteral("common/bg_aurora.png"));

    // A colour leaves the picture's keys as they were.
    ASSERT_TRUE(SkinSettings::StoreColour(0xFF1e9e78));
    EXPECT_EQ(Value("FLAGS"), QStringLiteral("1"));
    EXPECT_EQ(Value("IMAGE"), QStringLiteral("common/bg_aurora.png"));
    // Eight upper-case hex digits, alpha first: 0xFF1e9e78 is stored as "FF1E9E78".
    EXPECT_EQ(Value("COLOR"), QStringLiteral("FF1E9E78"));
    std::optional<SkinChangedParam> stored = SkinSettings::Load();
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->bColor);
    EXPECT_EQ(stored->bkcolor, 0xFF1E9E78u);

    ASSERT_TRUE(SkinSettings::StoreDefault());
    // The default writes FLAGS 0 with the skin's background.png, and Load then gives an image, not
    // a colour.
    EXPECT_EQ(Value("FLAGS"), QStringLiteral("0"));
    EXPECT_EQ(Value("IMAGE"), QStringLiteral("common/background.png"));
    stored = SkinSettings::Load();
    ASSERT_TRUE(stored);
    EXPECT_FALSE(stored->bColor);
    EXPECT_EQ(stored->bgimage, QStringLiteral("common/background.png"));
}

// Only what the program itself could have stored is shown; anything else leaves the
// skin's own background.
TEST_F(SkinSettingsTest, StoredValuesThatCannotBeShownAreIgnored) {
    // One picture serves three cases: its absolute path, a copy in the data folder under a stored
    // name (skin_custom_12.png, accepted) and "../outside.png" (refused).
    const QString outside = pictures.filePath(QStringLiteral("outside.png"));
    Picture(QStringLiteral("outside.png"), 40, 30);
    QFile::copy(outside, ApplicationDataFolder() + QStringLiteral("skin_custom_12.png"));
    // Accepted: skin pictures that exist, a lower-case section with spaced keys, an opaque colour
    // and an own picture present in the data folder. Refused: a missing file, a path out of the
    // skin folder, an absolute path, FLAGS 7, a colour with alpha 00 or not in hex, an own picture
    // gone or elsewhere, and an empty file.
    const struct {
        const char* what;
        QByteArray text;
        bool shown;
    } cases[] = {
        {"skin picture", "[SKINIMAGE]\nFLAGS=1\nIMAGE=common/bg_ember.png\n", true},
        {"picture file of the skin", "[SKINIMAGE]\nFLAGS=1\nIMAGE=image/logo.svg\n", true},
        {"written by an older version", "[skinimage]\nflags = 1\nimage = common/bg_carbon.png\n",
         true},
        {"no such picture", "[SKINIMAGE]\nFLAGS=1\nIMAGE=common/none.png\n", false},
        {"out of the skin folder", "[SKINIMAGE]\nFLAGS=1\nIMAGE=../DefaultData/mouse.Json\n",
         false},
        {"absolute path", "[SKINIMAGE]\nFLAGS=1\nIMAGE=" + outside.toUtf8() + "\n", false},
        {"flags not a choice", "[SKINIMAGE]\nFLAGS=7\nIMAGE=common/bg_ember.png\n", false},
        {"colour", "[SKINIMAGE]\nMODE=color\nCOLOR=FF2F6FD6\n", true},
        {"transparent colour", "[SKINIMAGE]\nMODE=color\nCOLOR=002F6FD6\n", false},
        {"colour not a number", "[SKINIMAGE]\nMODE=color\nCOLOR=blue\n", false},
        {"own picture", "[SKINIMAGE]\nMODE=custom\nCUSTOM=skin_custom_12.png\n", true},
        {"own picture gone", "[SKINIMAGE]\nMODE=custom\nCUSTOM=skin_custom_13.png\n", false},
        {"own picture elsewhere", "[SKINIMAGE]\nMODE=custom\nCUSTOM=../outside.png\n", false},
        {"nothing stored", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteSettings(c.text);
        // Only whether Load gives a value is checked, not what the value holds.
        EXPECT_EQ(SkinSettings::Load().has_value(), c.shown);
    }
}

TEST_F(SkinSettingsTest, PicturesThatCannotBeShownAreRefused) {
    // A text file named .png, so the name alone does not make a picture.
    QFile text(pictures.filePath(QStringLiteral("x.png")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("this is a text file, not a picture\n");
    text.close();
    // Forty-nine million pixels in a few kilobytes: refused before decoding.
    QImage huge(7000, 7000, QImage::Format_Mono);
    huge.fill(0);
    ASSERT_TRUE(huge.save(pictures.filePath(QStringLiteral("huge.png")), "PNG"));
    const QString heavy = Picture(QStringLiteral("heavy.png"), 64, 40);
    QFile padded(heavy);
    // Pads a valid 64x40 PNG with zero bytes to one byte past kMaxBytes, so only its size in bytes
    // is over the limit.
    ASSERT_TRUE(padded.resize(CustomBackground::kMaxBytes + 1));
    const QString wide = Picture(QStringLiteral("wide.png"), 64, 40);
    // Only 10 wide but one row past kMaxSide, so the side alone is too large.
    QImage tall(10, CustomBackground::kMaxSide + 1, QImage::Format_Mono);
    tall.fill(0);
    ASSERT_TRUE(tall.save(pictures.filePath(QStringLiteral("tall.png")), "PNG"));

    using R = CustomBackground::Refusal;
    // A missing file and a folder are refused as NotAPicture like the text file; pixel count, side
    // and byte size each give TooLarge.
    const struct {
        QString path;
        R refusal;
    } cases[] = {
        {pictures.filePath(QStringLiteral("x.png")), R::NotAPicture},
        {pictures.filePath(QStringLiteral("missing.png")), R::NotAPicture},
        {pictures.path(), R::NotAPicture},
        {pictures.filePath(QStringLiteral("huge.png")), R::TooLarge},
        {pictures.filePath(QStringLiteral("tall.png")), R::TooLarge},
        {heavy, R::TooLarge},
        {wide, R::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(CustomBackground::Check(c.path), c.refusal);
        // why starts at None, so for a refused picture the check passes only if Import writes the
        // refusal; each refusal also needs a message key.
        R why = R::None;
        const QString stored = CustomBackground::Import(c.path, &why);
        EXPECT_EQ(why, c.refusal);
        EXPECT_EQ(stored.isEmpty(), c.refusal != R::None);
        if (c.refusal != R::None) {
            EXPECT_FALSE(CustomBackground::MessageKey(c.refusal).isEmpty());
        }
    }
}

TEST_F(SkinSettingsTest, OwnPictureIsCutToTheWindowAndReplacesTheLastOne) {
    // The stored copy has the 250:160 shape: 3000x1000 has its sides cut to about 1562x1000 and is
    // then scaled to 1500x960; 1000x2000 is cut to 1000x640 and not scaled; 250x160 already fits.
    const struct {
        QSize picture;
        QSize stored;
    } cases[] = {
        {{3000, 1000}, {1500, 960}}, // wider than the window: sides cut, then scaled down
        {{1000, 2000}, {1000, 640}}, // taller: top and bottom cut, small enough already
        {{250, 160}, {250, 160}},    // the window's proportions: kept as it is
    };
    QString previous;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.picture.width());
        const QString source =
            Picture(QStringLiteral("own.jpg"), c.picture.width(), c.picture.height(), "JPEG");
        // Starts at NotStored, so the ASSERT passes only if Import sets None.
        CustomBackground::Refusal why = CustomBackground::Refusal::NotStored;
        const QString stored = CustomBackground::Import(source, &why);
        ASSERT_EQ(why, CustomBackground::Refusal::None);
        EXPECT_TRUE(stored.startsWith(ApplicationDataFolder()));
        EXPECT_TRUE(CustomBackground::IsStoredName(QFileInfo(stored).fileName()));
        const QImage copy(stored);
        EXPECT_EQ(copy.size(), c.stored);
        // The middle stays: red left, blue right.
        EXPECT_GT(qRed(copy.pixel(copy.width() / 8, copy.height() / 2)), 200);
        EXPECT_GT(qBlue(copy.pixel(copy.width() * 7 / 8, copy.height() / 2)), 200);
        // One copy at a time, under a new name (pictures are cached by name).
        EXPECT_NE(stored, previous);
        if (!previous.isEmpty()) {
            EXPECT_FALSE(QFile::exists(previous));
        }
        previous = stored;
    }
    // A name carrying a path part is not a stored name, whether the part comes before it or after
    // it.
    EXPECT_FALSE(CustomBackground::IsStoredName(QStringLiteral("../skin_custom_1.png")));
    EXPECT_FALSE(CustomBackground::IsStoredName(QStringLiteral("skin_custom_1.png/x")));
}

class Recorder : public SkinChangeReceiver {
public:
    // Records the background image of each broadcast in the order received.
    int Receive(SkinChangedParam param) override {
        received.push_back(param.bgimage);
        return 1;
    }
    std::vector<QString> received;
};

// Receivers hear in the order added; destroying second drops the count to one without
// RemoveReceiver, and once first is removed its list stays at two.
TEST(SkinChange, ReceiversHearInOrderAndLeaveWhenDestroyed) {
    SkinChangeObserver subject;
    Recorder first;
    auto second = std::make_unique<Recorder>();
    subject.AddReceiver(&first);
    subject.AddReceiver(second.get());
    EXPECT_EQ(subject.Broadcast({false, 0, QStringLiteral("a")}), 0);
    EXPECT_EQ(first.received, std::vector<QString>{QStringLiteral("a")});
    EXPECT_EQ(second->received, std::vector<QString>{QStringLiteral("a")});
    second.reset();
    EXPECT_EQ(subject.ReceiverCount(), 1u);
    subject.Broadcast({false, 0, QStringLiteral("b")});
    EXPECT_EQ(first.received.size(), 2u);
    subject.RemoveReceiver(&first);
    subject.Broadcast({false, 0, QStringLiteral("c")});
    EXPECT_EQ(first.received.size(), 2u);
}

} // namespace
