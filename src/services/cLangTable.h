#pragma once
// A translation table: texts by key, per language. Lookup gives the text in
// the active language, else the English design text, else an empty text.
#include <QHash>
#include <QString>

class TLangTable {
public:
    // Adds or replaces the English (design) text of a key.
    void AddText(const QString& key, const QString& english);
    // Adds or replaces the text of a key in the active language.
    void AddTranslation(const QString& key, const QString& text);
    void ClearTranslations();

    QString GetText(const QString& key) const;
    // The text with "\n" (the two characters) turned into line breaks.
    QString GetTextWithBreaks(const QString& key) const;

private:
    QHash<QString, QString> mEnglish;
    QHash<QString, QString> mActive;
};
