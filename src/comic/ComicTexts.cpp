/*
 * Looks a language text up in the comic module first and turns to the shared table when that gives
 * an empty text.
 */
#include "comic/ComicTexts.h"

#include "model/cData.h"
#include "services/LocalisedTexts.h"

QString ComicLangText(const char* key, const char* english)
{
    const QString name = QString::fromLatin1(key);
    const QString text = ComicText(name);
    return text.isEmpty() ? LangText(name, QString::fromLatin1(english)) : text;
}

QString ComicLangText(const TComicText& text)
{
    return ComicLangText(text.key, text.english);
}
