// Skin pictures drawn at another size than their file's: what is kept, what is let go,
// and that the picture drawn is the same either way.

#include "uikit/CPaintManagerUI.h"
#include "uikit/CRenderEngine.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPixmapCache>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class RenderEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        savedPath = CPaintManagerUI::GetResourcePath();
        CPaintManagerUI::SetResourcePath(dir.path() + QLatin1Char('/'));
        QPixmapCache::clear();
    }
    void TearDown() override { CPaintManagerUI::SetResourcePath(savedPath); }

    // A picture whose left half is red and right half blue.
    QString Picture(const QString& name, QSize size) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::red);
        QPainter(&image).fillRect(size.width() / 2, 0, size.width(), size.height(), Qt::blue);
        EXPECT_TRUE(image.save(dir.filePath(name)));
        return name;
    }

    static QImage Draw(const QString& image, QSize dest) {
        QImage out(dest, QImage::Format_ARGB32_Premultiplied);
        out.fill(Qt::black);
        QPainter painter(&out);
        EXPECT_TRUE(
            CRenderEngine::DrawImageString(painter, nullptr, out.rect(), out.rect(), image));
        return out;
    }

    bool Decoded(const QString& name) const {
        QPixmap pixmap;
        return QPixmapCache::find(dir.filePath(name), &pixmap);
    }

    QTemporaryDir dir;
    QString savedPath;
};

// A large picture drawn smaller (a window background from a larger file) is kept at the
// size drawn and its decoded original let go; drawn at its own size or larger it is
// needed as it is. Small pictures keep their original whatever the size drawn.
TEST_F(RenderEngineTest, LargePicturesDrawnSmallerLetTheirOriginalGo) {
    struct Case {
        const char* what;
        QSize file;
        QSize dest;
        bool originalKept;
    } const cases[] = {
        {"large, drawn smaller", {600, 400}, {300, 200}, false},
        {"large, drawn at its size", {600, 400}, {600, 400}, true},
        {"large, drawn larger", {600, 400}, {900, 600}, true},
        {"small, drawn smaller", {100, 80}, {50, 40}, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString name = Picture(QStringLiteral("p%1.png").arg(n++), c.file);
        for (int pass = 0; pass < 2; ++pass) {
            // The second pass draws from what the first kept.
            const QImage drawn = Draw(name, c.dest);
            EXPECT_EQ(drawn.pixelColor(c.dest.width() / 4, c.dest.height() / 2), QColor(Qt::red));
            EXPECT_EQ(drawn.pixelColor(c.dest.width() * 3 / 4, c.dest.height() / 2),
                      QColor(Qt::blue));
            EXPECT_EQ(Decoded(name), c.originalKept);
        }
    }
}

// The same large picture drawn at two sizes and back: each size is kept on its own.
TEST_F(RenderEngineTest, ALargePictureKeptAtTwoSizesDrawsBoth) {
    const QString name = Picture(QStringLiteral("bg.png"), {800, 600});
    for (const QSize dest : {QSize(400, 300), QSize(200, 150), QSize(400, 300)}) {
        const QImage drawn = Draw(name, dest);
        EXPECT_EQ(drawn.pixelColor(dest.width() / 4, dest.height() / 2), QColor(Qt::red));
        EXPECT_EQ(drawn.pixelColor(dest.width() * 3 / 4, dest.height() / 2), QColor(Qt::blue));
        EXPECT_FALSE(Decoded(name));
    }
}

} // namespace
