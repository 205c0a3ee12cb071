#include "output/OutputTexts.h"

#include "services/cLangTable.h"
#include "services/dLocalisation.h"

QString OutputText(const QString& key, const QString& english)
{
    const TLangTable* table = SharedLanguageTable();
    const QString text = table ? table->GetText(key) : QString();
    return text.isEmpty() ? english : text;
}

QString FormatNumbers(QString pattern, std::initializer_list<int> numbers)
{
    qsizetype from = 0;
    for (int number : numbers) {
        const qsizetype at = pattern.indexOf(QLatin1String("%d"), from);
        if (at < 0)
            break;
        const QString text = QString::number(number);
        pattern.replace(at, 2, text);
        from = at + text.size();
    }
    return pattern;
}
