#pragma once
// The localisation module: one instance for the whole process, holding the
// language dispatcher, the language file it loaded and the generic
// translation table that shared routines read their texts from.
#include "services/cLangTable.h"

#include <QStringList>
#include <array>

class TdmLocalisation {
public:
    // Builds the generic table's English texts, then loads the language file
    // of the program folder (LanguageFilePath).
    TdmLocalisation();
    // The same with another language file (tests, other installs).
    explicit TdmLocalisation(const QString& languageFile);

    // Declared before every table: tables leave it when they go.
    TLangDispatcher siLangDisp;
    TLangTable siLangGeneric;

    // Loads the language file into every table (a missing file leaves
    // English only), then UpdateStrings.
    void DatamoduleCreate(const QString& languageFile);
    // Copies the Boolean texts of the generic table into their process-wide
    // texts. Runs after every change of language.
    void UpdateStrings();
    void siLangGenericChangeLanguage();

    // The process-wide Boolean texts: 0 no, 1 yes, 2 undefined.
    QString BooleanText(int state) const;

    // What was wrong with the language file, one line each ("line N: ...").
    const QStringList& LoadProblems() const { return mLoadProblems; }

private:
    void AddDesignTexts();

    std::array<QString, 3> mBooleanTexts;
    QStringList mLoadProblems;
};

// The process-wide localisation module (created on first use, thread-safe).
TdmLocalisation& dmLocalisation();

// "Inkvault.sib" in the program folder.
QString LanguageFilePath();

// Makes a language active in every table. A number the dispatcher rejects
// makes English (1) active instead. Returns the active language.
int ActivateLanguage(TLangDispatcher& dispatcher, int language);

// Keys of the standard dialog buttons' captions in the generic table.
namespace DialogButtonKeys {
inline constexpr const char* kOK = "strDlgBtn_OK";
inline constexpr const char* kCancel = "strDlgBtn_Cancel";
inline constexpr const char* kYes = "strDlgBtn_Yes";
inline constexpr const char* kNo = "strDlgBtn_No";
inline constexpr const char* kAbort = "strDlgBtn_Abort";
inline constexpr const char* kRetry = "strDlgBtn_Retry";
inline constexpr const char* kIgnore = "strDlgBtn_Ignore";
inline constexpr const char* kAll = "strDlgBtn_All";
inline constexpr const char* kNoToAll = "strDlgBtn_NoToAll";
inline constexpr const char* kYesToAll = "strDlgBtn_YesToAll";
inline constexpr const char* kHelp = "strDlgBtn_Help";
inline constexpr const char* kClose = "strDlgBtn_Close";
inline constexpr const char* kSave = "strDlgBtn_Save";
inline constexpr const char* kDiscard = "strDlgBtn_Discard";
inline constexpr const char* kApply = "strDlgBtn_Apply";
inline constexpr const char* kReset = "strDlgBtn_Reset";
} // namespace DialogButtonKeys

// The global data module's shared table (siLangShared), registered by that
// module while it lives; null before it exists.
void SetSharedLanguageTable(TLangTable* table);
TLangTable* SharedLanguageTable();
