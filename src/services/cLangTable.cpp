/*
 * Stores texts by language and section, looks them up with English as the fallback, and keeps a
 * group of tables on the same language. The dispatcher holds its own copy of the loaded file's
 * texts, from which Fill supplies the tables present at LoadAll and those that register later.
 * Tables and dispatcher point at each other without owning, and whichever is destroyed first
 * clears the link. A change of language first switches all tables and only then runs their
 * handlers, which may add or free tables and handlers meanwhile.
 */
#include "services/cLangTable.h"

#include "services/cLangFile.h"

#include <algorithm>

// --- TLangTable ---

TLangTable::TLangTable(const QString& name, TLangDispatcher* dispatcher)
{
    Register(name, dispatcher);
}

// Clearing the shared flag tells a FireChangeLanguage still running on this table to stop.
// Unregister then takes the pointer out of the dispatcher's list, which would otherwise dangle.
TLangTable::~TLangTable()
{
    *mAlive = false;
    if (mDispatcher)
        mDispatcher->Unregister(this);
}

void TLangTable::Register(const QString& name, TLangDispatcher* dispatcher)
{
    // Leaving first matters even for the same dispatcher: its Register returns early for a table
    // it already lists, and the texts for the new name would not be filled in.
    if (mDispatcher)
        mDispatcher->Unregister(this);
    // The name must be set before the dispatcher's Register, because Fill looks the texts up by
    // it.
    mName = name;
    if (dispatcher)
        dispatcher->Register(this);
}

void TLangTable::AddText(const QString& key, const QString& english)
{
    SetDesignText(TLangSection::Strings, key, english);
}

void TLangTable::AddTranslation(const QString& key, const QString& text)
{
    // While English is active the text is stored as a translation for language 1. Text then finds
    // it before the design text, which stays untouched underneath until ClearTranslations uncovers
    // it.
    SetText(mActive, TLangSection::Strings, key, text);
}

void TLangTable::ClearTranslations()
{
    mTranslations.clear();
}

QString TLangTable::GetText(const QString& key) const
{
    return Text(TLangSection::Strings, key);
}

QString TLangTable::GetTextWithBreaks(const QString& key) const
{
    QString text = GetText(key);
    text.replace(QLatin1String("\\n"), QLatin1String("\n"));
    return text;
}

void TLangTable::SetDesignText(TLangSection section, const QString& key, const QString& english)
{
    mDesign[Index(section)].insert(key, english);
}

void TLangTable::SetText(int language, TLangSection section, const QString& key, const QString& text)
{
    mTranslations[language][Index(section)].insert(key, text);
}

QString TLangTable::Text(TLangSection section, const QString& key) const
{
    const auto language = mTranslations.constFind(mActive);
    if (language != mTranslations.cend()) {
        // An empty translation counts as missing, so a file line "IDS_6=" shows the English text.
        // A text of spaces only is not empty and is shown.
        const QString text = (*language)[Index(section)].value(key);
        if (!text.isEmpty())
            return text;
    }
    return DesignText(section, key);
}

QString TLangTable::DesignText(TLangSection section, const QString& key) const
{
    // An unknown key and an empty design text both give an empty string; HasDesignText tells them
    // apart.
    return mDesign[Index(section)].value(key);
}

bool TLangTable::HasDesignText(TLangSection section, const QString& key) const
{
    return mDesign[Index(section)].contains(key);
}

int TLangTable::AddChangeLanguageHandler(std::function<void()> handler)
{
    // Ids are not handed out twice, so an id noted by a running FireChangeLanguage cannot match a
    // handler added later.
    const int id = mNextHandlerId++;
    mHandlers.append({id, std::move(handler)});
    return id;
}

void TLangTable::RemoveChangeLanguageHandler(int id)
{
    mHandlers.removeIf([id](const auto& entry) { return entry.first == id; });
}

void TLangTable::FireChangeLanguage()
{
    // A handler may remove handlers, or free the table itself: run over a
    // copy of the ids and stop when the table has gone.
    const std::shared_ptr<bool> alive = mAlive;
    QList<int> ids;
    for (const auto& entry : mHandlers)
        ids.append(entry.first);
    for (const int id : ids) {
        if (!*alive)
            return;
        // Looked up again on each round, since an earlier handler may have removed this one.
        // Handlers added during the run are not among the ids and wait for the next change.
        const auto it = std::find_if(mHandlers.cbegin(), mHandlers.cend(), [id](const auto& entry) { return entry.first == id; });
        if (it != mHandlers.cend()) {
            // Called through a copy, so that a handler that removes itself does not destroy the
            // function while it runs.
            const std::function<void()> handler = it->second;
            handler();
        }
    }
}

void AddDesignTexts(TLangTable& table, std::span<const TLangDesignText> rows)
{
    for (const TLangDesignText& row : rows)
        table.AddText(QString::fromLatin1(row.key), QString::fromUtf8(row.english));
}

// --- TLangDispatcher ---

TLangDispatcher::TLangDispatcher()
    : mLanguageNames{QStringLiteral("English")}
{
}

TLangDispatcher::~TLangDispatcher()
{
    // Tables may outlive the dispatcher. They keep their texts and language, and with the pointer
    // cleared their destructors no longer call back here.
    for (TLangTable* table : std::as_const(mTables))
        table->DetachFromDispatcher();
}

QString TLangDispatcher::LanguageName(int language) const
{
    return language >= 1 && language <= LanguageCount() ? mLanguageNames.at(language - 1) : QString();
}

void TLangDispatcher::SetActiveLanguage(int language)
{
    if (language < 1 || language > LanguageCount())
        throw ELanguageError(QStringLiteral("Language %1 does not exist; there are %2 languages.").arg(language).arg(LanguageCount()));
    mActive = language;
    FireAll();
}

void TLangDispatcher::LoadAll(const TLangFile& file, const QString& fileName)
{
    mFileName = fileName;
    mLanguageNames = QStringList{QStringLiteral("English")};
    const QMap<int, QString>& languages = file.Languages();
    // The map is sorted by number, so language 2 lands at index 1, where LanguageName looks for
    // it.
    for (auto it = languages.cbegin(); it != languages.cend(); ++it)
        mLanguageNames.append(it.value()); // numbered from 2 without gaps
    mFileTexts.clear();
    const auto& texts = file.Texts();
    for (auto table = texts.cbegin(); table != texts.cend(); ++table)
        for (auto language = table->cbegin(); language != table->cend(); ++language)
            mFileTexts[table.key()][language.key()] = language.value();
    // Must follow the new name list, which LanguageCount measures. With language 4 active and a
    // file that ends at 3, English takes over.
    if (mActive > LanguageCount())
        mActive = kDesignLanguage;
    // All tables are refilled before FireAll, so no handler meets another table that still holds
    // the old file's texts.
    for (TLangTable* table : std::as_const(mTables))
        Fill(*table);
    FireAll();
}

void TLangDispatcher::Register(TLangTable* table)
{
    if (mTables.contains(table))
        return;
    mTables.append(table);
    table->mDispatcher = this;
    // Joining fills the table and sets its language but runs no handlers.
    Fill(*table);
}

void TLangDispatcher::Unregister(TLangTable* table)
{
    mTables.removeAll(table);
    if (table->mDispatcher == this)
        table->mDispatcher = nullptr;
}

void TLangDispatcher::Fill(TLangTable& table) const
{
    // Clearing first drops texts the new file lacks, along with those added by hand. The active
    // language is set before the early return, so a table the file does not mention still follows
    // it.
    table.ClearTranslations();
    table.SetActive(mActive);
    const auto texts = mFileTexts.constFind(table.Name());
    if (texts == mFileTexts.cend())
        return;
    for (auto language = texts->cbegin(); language != texts->cend(); ++language)
        for (int section = 0; section < kLangSectionCount; ++section)
            for (auto entry = language.value()[section].cbegin(); entry != language.value()[section].cend(); ++entry)
                table.SetText(language.key(), static_cast<TLangSection>(section), entry.key(), entry.value());
}

void TLangDispatcher::FireAll()
{
    // Every table switches before any handler runs, so a handler that reads
    // another table already sees the new language. A handler may create or
    // free tables: walk a copy and skip the ones that went.
    const QList<TLangTable*> tables = mTables;
    for (TLangTable* table : tables)
        table->SetActive(mActive);
    // The copied pointer is only compared until the live list confirms that the table still
    // exists. A table registered by a handler is not visited, as Fill has already given it the
    // current language.
    for (TLangTable* table : tables)
        if (mTables.contains(table))
            table->FireChangeLanguage();
}
