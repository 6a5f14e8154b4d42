#pragma once

// The colour palette's file, "color_option_info.config" in the program's data folder:
// the preset colours with the last preset chosen, and the twenty favourites with the
// last favourite chosen. A missing file, or one that is not a JSON object, is
// replaced by the copy in "DefaultData". The file comes from disk and may be damaged:
// a member of the wrong type reads as missing, on its own.

#include "uikit/UIDefines.h"

#include <QString>
#include <json/json.h>

#include <array>
#include <functional>
#include <optional>

class ColorOptionFile {
public:
    static constexpr int kSwatches = 20;
    static constexpr char kFileName[] = "color_option_info.config";
    static constexpr DWORD kEmptyColour = 0xFFFFFFFF;
    // A favourite's user data when it holds a colour.
    static constexpr char kFilled[] = "1";

    struct Favourite {
        DWORD colour = kEmptyColour;
        QString userData;
        bool Filled() const { return userData == QLatin1String(kFilled); }
    };

    // The data folder's file and the default copy.
    ColorOptionFile();
    ColorOptionFile(QString path, QString defaultPath);

    // Reads the file (or the default copy, which is then written to the data folder).
    void Load();

    // "palletDialogcoloroption_selectitem" when it is a swatch index.
    std::optional<int> PresetIndex() const;
    // Whether the file names a favourite chosen last.
    bool HasFavouriteIndex() const;
    // Favourite i as stored; nothing when its entry is missing or damaged.
    std::optional<Favourite> FavouriteAt(int i) const;

    // Read, change the palette's own members, write back whole: the file's other
    // members survive.
    bool SavePresets(const std::array<DWORD, kSwatches>& colours, int index);
    bool SaveFavourites(const std::array<Favourite, kSwatches>& favourites, int index);

    // 8 upper-case hexadecimal digits.
    static QString ColourText(DWORD colour);
    // 1 to 8 hexadecimal digits; nothing for any other text.
    static std::optional<DWORD> ParseColour(const QString& text);

private:
    const Json::Value& Info() const;
    bool Save(const std::function<void(Json::Value& info)>& change);

    QString m_path;
    QString m_defaultPath;
    Json::Value m_root;
};
