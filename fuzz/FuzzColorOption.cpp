// The colour palette's file as the colour dialog reads it (or its default copy) and
// writes its presets and favourites back into it.
// Input: one selector byte (bit 0: the input is the default copy and the data
// folder's file is missing), then the file.

#include "FuzzSupport.h"

#include "dialogs/ColorOptionFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const bool asDefault = fuzz::TakeSelector(data, size) & 1;
    const QString folder = fuzz::FreshFolder();
    const QString path = folder + QLatin1String(ColorOptionFile::kFileName);
    const QString defaultPath = folder + QStringLiteral("default.config");
    fuzz::WriteFile(asDefault ? defaultPath : path, fuzz::Bytes(data, size));

    ColorOptionFile file(path, defaultPath);
    file.Load();
    const std::optional<int> preset = file.PresetIndex();
    if (preset && (*preset < 0 || *preset >= ColorOptionFile::kSwatches))
        std::abort();
    file.HasFavouriteIndex();
    std::array<ColorOptionFile::Favourite, ColorOptionFile::kSwatches> favourites{};
    std::array<DWORD, ColorOptionFile::kSwatches> colours{};
    for (int i = -1; i <= ColorOptionFile::kSwatches; ++i) {
        const std::optional<ColorOptionFile::Favourite> f = file.FavouriteAt(i);
        if (f && i >= 0 && i < ColorOptionFile::kSwatches) {
            favourites[static_cast<std::size_t>(i)] = *f;
            colours[static_cast<std::size_t>(i)] = f->colour;
        }
    }
    // What the dialog writes it reads back.
    if (file.SaveFavourites(favourites, 3)) {
        for (int i = 0; i < ColorOptionFile::kSwatches; ++i) {
            const std::optional<ColorOptionFile::Favourite> f = file.FavouriteAt(i);
            if (!f || f->colour != favourites[static_cast<std::size_t>(i)].colour)
                std::abort();
        }
    }
    if (file.SavePresets(colours, preset.value_or(0)) && file.PresetIndex() != preset.value_or(0))
        std::abort();
    return 0;
}
