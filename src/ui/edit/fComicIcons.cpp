/*
 * Finds an icon in two steps: the icon theme is asked first, and the program's own SVG for the
 * current skin is used when the theme lacks the name. Theme paths and fallback names are set up
 * once, just before the first theme lookup.
 */
#include "ui/edit/fComicIcons.h"

#include "services/FileUtils.h"
#include "ui/common/cAppSkins.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

// Without a desktop theme (offscreen, a bare window manager) the icons come
// from the theme the install script brings.
void EnsureIconTheme()
{
    // A static local is initialised once, so later calls skip the folder search and leave the
    // theme settings alone.
    static const bool done = [] {
        // Without a platform theme Qt looks only in its resources.
        QStringList paths = QIcon::themeSearchPaths();
        QStringList dataFolders = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
        dataFolders << QStringLiteral("/usr/share");
        for (const QString& data : dataFolders) {
            const QString icons = data + QStringLiteral("/icons");
            if (!paths.contains(icons) && QDir(icons).exists())
                paths << icons;
        }
        QIcon::setThemeSearchPaths(paths);
        // "hicolor" counts as no choice here, since it is the base theme that others inherit from;
        // another fallback name is kept.
        if (QIcon::fallbackThemeName().isEmpty() || QIcon::fallbackThemeName() == QLatin1String("hicolor"))
            QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
        if (QIcon::themeName().isEmpty())
            QIcon::setThemeName(QStringLiteral("Adwaita"));
        return true;
    }();
    (void)done;
}

} // namespace

QString ComicAssetPath(const QString& name, int skinType, const QString& folder)
{
    QString base = folder.isEmpty() ? GetExeFolder() : folder;
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    const QString variant = skinType == kSkinDark ? QStringLiteral("-dark.svg") : QStringLiteral("-light.svg");
    return base + QStringLiteral("Assets/") + name + variant;
}

QIcon ComicAssetIcon(const QString& name, const QString& folder)
{
    const QString path = ComicAssetPath(name, TAppSkins::GetSkinType(), folder);
    // A missing file gives a null icon, which callers can test with isNull().
    return QFileInfo::exists(path) ? QIcon(path) : QIcon();
}

QIcon ComicThemeIcon(const QString& themeName, const QString& assetName, const QString& folder)
{
    // Has to precede hasThemeIcon, which can only find icons in the search paths set by then.
    EnsureIconTheme();
    if (QIcon::hasThemeIcon(themeName))
        return QIcon::fromTheme(themeName);
    return ComicAssetIcon(assetName, folder);
}
