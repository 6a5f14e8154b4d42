// Writes the AppStream metainfo from its template: the USB ids the program supports
// (the catalogue with a device ids file read over it) become modaliases, so that a
// software centre offers the program when such a device is plugged in.
//   tivrel-metainfo TEMPLATE DEVICE_IDS_JSON OUTPUT

#include "device/DeviceIds.h"

#include <QFile>
#include <QSaveFile>
#include <QString>

#include <cstdio>
#include <set>
#include <utility>

namespace {
constexpr char kMarker[] = "@TIVREL_MODALIASES@";

// The kernel's USB modalias spells the ids in four upper-case hexadecimal digits.
QString Hex(WORD value) {
    return QString::number(value, 16).toUpper().rightJustified(4, QLatin1Char('0'));
}

QString Modaliases(const DeviceCatalogData& catalogue) {
    std::set<std::pair<WORD, WORD>> ids;
    for (const DeviceCatalogEntry& row : catalogue.rows) {
        if (row.vendorId != 0 && row.productId != 0)
            ids.emplace(row.vendorId, row.productId);
    }
    QString lines;
    for (const auto& [vendor, product] : ids) {
        lines += QStringLiteral("    <modalias>usb:v%1p%2d*</modalias>\n")
                     .arg(Hex(vendor), Hex(product));
    }
    return lines;
}
} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s TEMPLATE DEVICE_IDS_JSON OUTPUT\n", argv[0]);
        return 2;
    }
    QFile in(QString::fromLocal8Bit(argv[1]));
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "%s: %s\n", argv[1], qPrintable(in.errorString()));
        return 1;
    }
    QString text = QString::fromUtf8(in.readAll());
    tivrel::DeviceIds ids;
    ids.read(QString::fromLocal8Bit(argv[2]));
    for (const QString& warning : ids.warnings())
        std::fprintf(stderr, "%s\n", qPrintable(warning));
    const QString marker = QString::fromLatin1(kMarker);
    if (!text.contains(marker)) {
        std::fprintf(stderr, "%s: no %s line\n", argv[1], kMarker);
        return 1;
    }
    // The marker's line is replaced whole, its own line break included.
    text.replace(marker + QLatin1Char('\n'), Modaliases(ids.catalogue()));
    QSaveFile out(QString::fromLocal8Bit(argv[3]));
    if (!out.open(QIODevice::WriteOnly) || out.write(text.toUtf8()) < 0 || !out.commit()) {
        std::fprintf(stderr, "%s: %s\n", argv[3], qPrintable(out.errorString()));
        return 1;
    }
    return 0;
}
