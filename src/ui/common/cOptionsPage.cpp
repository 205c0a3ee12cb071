/*
 * Keeps one opener function for the whole program and forwards each request to it; the shorter
 * overload passes an empty sub level.
 */
#include "ui/common/cOptionsPage.h"

TOptionsPageOpener& OptionsPageOpener()
{
    // Created on first use, so it exists whenever a caller installs or reads it.
    static TOptionsPageOpener opener;
    return opener;
}

bool OpenOptionsPage(QWidget* owner, const QString& pageKey, const QString& buttonName)
{
    return OpenOptionsPage(owner, pageKey, QString(), buttonName);
}

bool OpenOptionsPage(QWidget* owner, const QString& pageKey, const QString& subLevel, const QString& buttonName)
{
    const TOptionsPageOpener& opener = OptionsPageOpener();
    return opener ? opener(owner, pageKey, subLevel, buttonName) : false;
}
