// Runs a fuzz target once on every file of the folders and files on its command
// line: the seed corpora replayed by the unit tests, without libFuzzer. A missing or
// empty folder fails, so that a corpus moved away is not a silent pass.

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdint>
#include <cstdio>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

bool RunFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        return false;
    }
    const QByteArray bytes = file.readAll();
    std::fprintf(stderr, "running %s (%lld bytes)\n", qPrintable(path),
                 static_cast<long long>(bytes.size()));
    // A copy of exactly the input's size, so that ASan sees reads past its end.
    const std::vector<std::uint8_t> input(bytes.begin(), bytes.end());
    LLVMFuzzerTestOneInput(input.data(), input.size());
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s CORPUS_DIR_OR_FILE...\n", argv[0]);
        return 2;
    }
    int runs = 0;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        const QFileInfo info(arg);
        if (info.isFile()) {
            if (!RunFile(arg))
                return 1;
            ++runs;
            continue;
        }
        if (!info.isDir()) {
            std::fprintf(stderr, "%s: no such file or folder\n", argv[i]);
            return 1;
        }
        const QStringList names = QDir(arg).entryList(QDir::Files, QDir::Name);
        if (names.isEmpty()) {
            std::fprintf(stderr, "%s: empty corpus\n", argv[i]);
            return 1;
        }
        for (const QString& name : names) {
            if (!RunFile(QDir(arg).filePath(name)))
                return 1;
            ++runs;
        }
    }
    std::fprintf(stderr, "%d inputs run\n", runs);
    return 0;
}
