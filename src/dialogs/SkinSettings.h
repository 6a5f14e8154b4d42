#pragma once

// The user's background choice in "main.ini" of the program's data folder, section
// "SKINIMAGE": "FLAGS" (1 a skin picture, 0 the default picture) and "IMAGE" (the
// picture's skin name), as the skin frame has always written them, and beside them
// what restores any choice at the next start: "MODE" ("image", "color" or "custom"),
// "COLOR" (AARRGGBB, 8 hexadecimal digits) and "CUSTOM" (the file name of the user's
// own picture, copied into the data folder).

#include "dialogs/SkinChange.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <optional>

namespace SkinSettings {

inline constexpr char kFileName[] = "main.ini";
inline constexpr char kSection[] = "SKINIMAGE";
inline constexpr char kFlagsKey[] = "FLAGS";
inline constexpr char kImageKey[] = "IMAGE";
inline constexpr char kModeKey[] = "MODE";
inline constexpr char kColorKey[] = "COLOR";
inline constexpr char kCustomKey[] = "CUSTOM";
inline constexpr char kDefaultImage[] = "common/background.png";

// <data folder>/main.ini
QString Path();

// A picture of the skin: FLAGS 1, IMAGE image.
bool StoreSkinImage(const QString& image);
// The default picture: FLAGS 0, IMAGE "common/background.png".
bool StoreDefault();
// A plain colour (FLAGS and IMAGE keep the last picture).
bool StoreColour(DWORD colour);
// The user's own picture, stored by StoreCustomPicture under fileName.
bool StoreCustom(const QString& fileName);

// The stored choice, when there is one that can still be shown: a colour that is not
// transparent, a picture of the skin folder, or a stored copy of the user's own
// picture that still reads as a picture. Anything else (edited by hand, a copy that
// is gone) gives nothing, and the skin's own background stays.
std::optional<SkinChangedParam> Load();

} // namespace SkinSettings

// The user's own background picture. A picture is refused when its file is larger
// than kMaxBytes, its sides longer than kMaxSide or its area beyond kMaxPixels (known
// from the file's header, before anything is decoded), or when it does not read as a
// picture at all. An accepted picture is cut to the window's proportions, made no
// larger than kStoredSize and copied as PNG into the data folder.
namespace CustomBackground {

inline constexpr qint64 kMaxBytes = 32 * 1024 * 1024;
inline constexpr int kMaxSide = 16384;
inline constexpr qint64 kMaxPixels = 40'000'000;
// The main window's size at its highest DPI: the copy stays sharp there.
inline constexpr QSize kStoredSize{1500, 960};

enum class Refusal { None, NotAPicture, TooLarge, NotStored };

// The language key of the message that tells why a picture was refused.
QString MessageKey(Refusal refusal);

// Checks the picture at source; Refusal::None when it can be shown.
Refusal Check(const QString& source);
// Checks, fits and stores the picture; its stored path, or empty with why.
QString Import(const QString& source, Refusal* why);
// Whether name is a plain file name that Import gives its copies.
bool IsStoredName(const QString& name);
// The picture cut to the proportions of size (centred) and scaled down to it.
QImage Fitted(const QImage& image, QSize size);

} // namespace CustomBackground
