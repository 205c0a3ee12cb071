#pragma once
// Translation tables and the language dispatcher that ties them together.
//
// A table holds texts by key, per language. Language 1 is English, whose
// texts are compiled into each table (its design texts); the other languages
// come from the language file (cLangFile). Lookup gives the text in the
// active language, else the English design text, else an empty text.
#include "services/Errors.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <span>

class TLangDispatcher;
class TLangFile;

// The design language: English, compiled in.
inline constexpr int kDesignLanguage = 1;

// Sections of a table. Code reads the strings section by key; the form
// translator keeps the texts of a window's controls in the others, keyed by
// the control's object name.
enum class TLangSection : int { Strings = 0, Captions = 1, Hints = 2, Items = 3 };
inline constexpr int kLangSectionCount = 4;

// A language number the dispatcher does not know.
class ELanguageError : public EAppError {
public:
    using EAppError::EAppError;
};

class TLangTable {
public:
    TLangTable() = default;
    // A table that joins a dispatcher at once (see Register).
    TLangTable(const QString& name, TLangDispatcher* dispatcher);
    ~TLangTable();
    TLangTable(const TLangTable&) = delete;
    TLangTable& operator=(const TLangTable&) = delete;

    // Joins a dispatcher under a name: the table takes the languages loaded
    // for that name and the dispatcher's active language, and follows every
    // later change of language. A table without a dispatcher stays English
    // unless texts are added by hand.
    void Register(const QString& name, TLangDispatcher* dispatcher);
    const QString& Name() const { return mName; }
    TLangDispatcher* Dispatcher() const { return mDispatcher; }
    int ActiveLanguage() const { return mActive; }

    // Adds or replaces the English (design) text of a string key.
    void AddText(const QString& key, const QString& english);
    // Adds or replaces the text of a string key in the active language.
    void AddTranslation(const QString& key, const QString& text);
    // Drops every text but the design texts.
    void ClearTranslations();

    QString GetText(const QString& key) const;
    // The text with "\n" (the two characters) turned into line breaks.
    QString GetTextWithBreaks(const QString& key) const;

    // The same for any section and language.
    void SetDesignText(TLangSection section, const QString& key, const QString& english);
    void SetText(int language, TLangSection section, const QString& key, const QString& text);
    QString Text(TLangSection section, const QString& key) const;
    QString DesignText(TLangSection section, const QString& key) const;
    bool HasDesignText(TLangSection section, const QString& key) const;

    // Handlers run after the table has changed its language (in the order
    // added). The id removes the handler again.
    int AddChangeLanguageHandler(std::function<void()> handler);
    void RemoveChangeLanguageHandler(int id);

private:
    friend class TLangDispatcher;
    using TTexts = QHash<QString, QString>;
    using TSections = std::array<TTexts, kLangSectionCount>;

    // Called by the dispatcher.
    void SetActive(int language) { mActive = language; }
    void FireChangeLanguage();
    void DetachFromDispatcher() { mDispatcher = nullptr; }

    static int Index(TLangSection section) { return static_cast<int>(section); }

    QString mName;
    TLangDispatcher* mDispatcher = nullptr;
    int mActive = kDesignLanguage;
    TSections mDesign;
    QHash<int, TSections> mTranslations;
    QList<std::pair<int, std::function<void()>>> mHandlers;
    int mNextHandlerId = 1;
    // Lets a running change of language notice that a handler freed the table.
    std::shared_ptr<bool> mAlive = std::make_shared<bool>(true);
};

// A string key with its English design text: the rows of the compiled-in
// tables of design texts.
struct TLangDesignText {
    const char* key;
    const char* english; // UTF-8
};
void AddDesignTexts(TLangTable& table, std::span<const TLangDesignText> rows);

// The language dispatcher: the languages, the active one and the language
// file, shared by every table registered with it.
class TLangDispatcher {
public:
    TLangDispatcher();
    ~TLangDispatcher();
    TLangDispatcher(const TLangDispatcher&) = delete;
    TLangDispatcher& operator=(const TLangDispatcher&) = delete;

    int LanguageCount() const { return static_cast<int>(mLanguageNames.size()); }
    // The name of a language numbered from 1; empty outside the range.
    QString LanguageName(int language) const;
    const QStringList& LanguageNames() const { return mLanguageNames; }
    int ActiveLanguage() const { return mActive; }

    // Makes a language active in every table, then runs each table's change
    // handlers in the order the tables registered. Throws ELanguageError for a
    // number outside 1..LanguageCount and changes nothing then.
    void SetActiveLanguage(int language);

    // The file the languages came from (empty while English only).
    const QString& FileName() const { return mFileName; }
    // Takes the languages of a parsed file: every registered table, and every
    // table that registers later, gets its texts from it. The previous file's
    // texts go; when the active language no longer exists, English becomes
    // active. Handlers run as on a change of language.
    void LoadAll(const TLangFile& file, const QString& fileName);

    void Register(TLangTable* table);
    void Unregister(TLangTable* table);
    const QList<TLangTable*>& Tables() const { return mTables; }

private:
    void Fill(TLangTable& table) const;
    void FireAll();

    QStringList mLanguageNames;
    int mActive = kDesignLanguage;
    QString mFileName;
    // Texts of the loaded file: table name -> language -> sections.
    QHash<QString, QHash<int, std::array<QHash<QString, QString>, kLangSectionCount>>> mFileTexts;
    QList<TLangTable*> mTables;
};
