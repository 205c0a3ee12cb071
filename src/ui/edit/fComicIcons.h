#pragma once
// Pictures of the comic screen. Common commands take the desktop's icon
// theme (the program falls back to the Adwaita theme where the desktop names
// none); the program's own pictures (the value service's logo, the slab and
// refresh marks, the title commands) are SVG files under "Assets/" beside
// the program, each in a dark and a light variant, chosen by the skin.
#include <QIcon>
#include <QString>

// "Assets/<name>-dark.svg" or "-light.svg" under the folder (the program's
// folder by default): dark for the dark skin (type 0), light otherwise.
QString ComicAssetPath(const QString& name, int skinType, const QString& folder = QString());
// The program's own picture for the skin now in use.
QIcon ComicAssetIcon(const QString& name, const QString& folder = QString());
// The theme's icon of that name, else the program's own picture.
QIcon ComicThemeIcon(const QString& themeName, const QString& assetName, const QString& folder = QString());
