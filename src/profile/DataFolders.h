#pragma once

// Where the program keeps its files. The user's files live in the XDG data home under
// the product's folder, one folder per device family; the factory files ship in
// "DefaultData" beside the program. Paths returned here end with '/'.

#include <QString>

#include <array>

inline constexpr char kProductFolderName[] = "Dorezed A-20D Ivida";

// Family folder names by device family index (mouse, keyboard, mouse pad, headset).
inline constexpr std::array<const char*, 4> kFamilyFolderNames = {"mouse", "keyboard", "MousePad",
                                                                  "HD"};

// The data home (QStandardPaths::GenericDataLocation, i.e. $XDG_DATA_HOME) unless
// overridden; an empty text removes the override. Tests point it at a temporary folder.
void SetDataHomeOverride(const QString& folder);
QString DataHomeFolder();

// <data home>/Dorezed A-20D Ivida/, created when missing.
QString ApplicationDataFolder();

// <data home>/Dorezed A-20D Ivida/<familyFolder>/, both levels created when missing.
QString DeviceDataFolder(const QString& familyFolder);
// The same by family index 0-3; empty for any other index.
QString DeviceDataFolder(int familyIndex);

// The configuration home (QStandardPaths::GenericConfigLocation, i.e. $XDG_CONFIG_HOME)
// unless overridden; an empty text removes the override.
void SetConfigHomeOverride(const QString& folder);
QString ConfigHomeFolder();

// <config home>/tivrel/: the owner's own files, beside the program's settings.
QString ProgramConfigFolder();

// The program folder + "/DefaultData/" unless overridden (empty text removes it).
void SetDefaultDataFolderOverride(const QString& folder);
QString DefaultDataFolder();

// The factory profile of a family: default data folder + family folder + ".Json".
QString FactoryProfilePath(const QString& familyFolder);
