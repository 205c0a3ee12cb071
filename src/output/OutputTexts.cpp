/*
 * Looks a text up by key; a missing table and an empty translation both give `english`.
 */
#include "output/OutputTexts.h"

#include "services/cLangTable.h"
#include "services/dLocalisation.h"

QString OutputText(const QString& key, const QString& english)
{
    const TLangTable* table = SharedLanguageTable();
    const QString text = table ? table->GetText(key) : QString();
    return text.isEmpty() ? english : text;
}
