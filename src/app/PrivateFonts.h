#pragma once

// The program's own fonts from its "Font" folder, available to this process
// only. Missing or unreadable files are skipped; the rest are released in
// reverse order of loading.

#include <QList>
#include <QString>

#include <array>

class PrivateFonts {
public:
    // Paths relative to the program folder, in loading order.
    static constexpr std::array<const char*, 4> kFontFiles = {
        "Font/Simplified_Chinese.ttf",
        "Font/Gravonix-Regular.otf",
        "Font/NotoSansThai-Regular.ttf",
        "Font/NotoSansCJKtc-Regular.otf",
    };

    PrivateFonts() = default;
    ~PrivateFonts() { Release(); }
    PrivateFonts(const PrivateFonts&) = delete;
    PrivateFonts& operator=(const PrivateFonts&) = delete;

    // Loads every font file found under programDir; returns how many loaded.
    int Load(const QString& programDir);
    void Release();
    int LoadedCount() const { return static_cast<int>(m_ids.size()); }

private:
    QList<int> m_ids;
};
