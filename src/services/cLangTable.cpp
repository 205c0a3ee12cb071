#include "services/cLangTable.h"

void TLangTable::AddText(const QString& key, const QString& english)
{
    mEnglish.insert(key, english);
}

void TLangTable::AddTranslation(const QString& key, const QString& text)
{
    mActive.insert(key, text);
}

void TLangTable::ClearTranslations()
{
    mActive.clear();
}

QString TLangTable::GetText(const QString& key) const
{
    const QString active = mActive.value(key);
    if (!active.isEmpty())
        return active;
    return mEnglish.value(key);
}

QString TLangTable::GetTextWithBreaks(const QString& key) const
{
    QString text = GetText(key);
    text.replace(QLatin1String("\\n"), QLatin1String("\n"));
    return text;
}
