/*
 * Fills the generic table with English texts, registers it with the dispatcher and then loads a
 * language file into the registered tables. A change of language comes back through the handler
 * set in the constructor, which refreshes the cached Boolean texts. The module is built on the
 * first call of dmLocalisation. The shared table at the end is separate: its pointer is only kept
 * here, not owned.
 */
#include "services/dLocalisation.h"

#include "services/BarStrings.h"
#include "services/FileUtils.h"
#include "services/cLangFile.h"

namespace {

constexpr TLangDesignText kGenericTexts[] = {
    {"IDS_6", "Deleting"},
    {"IDS_7", "Copying"},
    {"IDS_8", "Moving"},
    {"IDS_9", "Renaming"},
    {"IDS_11", "Cannot write to file %s: file is read-only."},
    {"IDS_12", "Cannot move file %s: file not found."},
    {"strkGen_BoolToStr_Yes", "Yes"},
    {"strkGen_BoolToStr_No", "No"},
    {"strkGen_BoolToStr_DontCare", "Undefined"},
    {DialogButtonKeys::kOK, "OK"},
    {DialogButtonKeys::kCancel, "Cancel"},
    {DialogButtonKeys::kYes, "&Yes"},
    {DialogButtonKeys::kNo, "&No"},
    {DialogButtonKeys::kAbort, "&Abort"},
    {DialogButtonKeys::kRetry, "&Retry"},
    {DialogButtonKeys::kIgnore, "&Ignore"},
    {DialogButtonKeys::kAll, "&All"},
    {DialogButtonKeys::kNoToAll, "N&o to All"},
    {DialogButtonKeys::kYesToAll, "Yes to &All"},
    {DialogButtonKeys::kHelp, "&Help"},
    {DialogButtonKeys::kClose, "&Close"},
    {DialogButtonKeys::kSave, "&Save"},
    {DialogButtonKeys::kDiscard, "&Discard"},
    {DialogButtonKeys::kApply, "&Apply"},
    {DialogButtonKeys::kReset, "&Reset"},
};

// The position is the state BooleanText takes, so No comes first; UpdateStrings walks this array
// and mBooleanTexts with one index, so both need the same length.
constexpr const char* kBooleanKeys[] = {"strkGen_BoolToStr_No", "strkGen_BoolToStr_Yes", "strkGen_BoolToStr_DontCare"};

} // namespace

TdmLocalisation::TdmLocalisation()
    : TdmLocalisation(LanguageFilePath())
{
}

TdmLocalisation::TdmLocalisation(const QString& languageFile)
{
    AddDesignTexts();
    siLangGeneric.Register(QStringLiteral("Generic"), &siLangDisp);
    // Added before the load below, so that the handlers run by LoadAll already reach this object.
    siLangGeneric.AddChangeLanguageHandler([this] { siLangGenericChangeLanguage(); });
    DatamoduleCreate(languageFile);
}

void TdmLocalisation::AddDesignTexts()
{
    ::AddDesignTexts(siLangGeneric, kGenericTexts);
    AddBarDesignTexts(siLangGeneric);
}

void TdmLocalisation::DatamoduleCreate(const QString& languageFile)
{
    const TLangFile file = TLangFile::Load(languageFile);
    mLoadProblems.clear();
    for (const QString& line : file.ErrorLines())
        mLoadProblems.append(QStringLiteral("Language file %1, %2").arg(languageFile, line));
    if (file.Exists())
        siLangDisp.LoadAll(file, languageFile); // runs the change handlers
    // Still needed when the file is missing: LoadAll is then skipped, and this call fetches the
    // English Boolean texts.
    UpdateStrings();
}

void TdmLocalisation::UpdateStrings()
{
    for (std::size_t i = 0; i < mBooleanTexts.size(); ++i)
        mBooleanTexts[i] = siLangGeneric.GetText(QString::fromLatin1(kBooleanKeys[i]));
}

void TdmLocalisation::siLangGenericChangeLanguage()
{
    UpdateStrings();
}

QString TdmLocalisation::BooleanText(int state) const
{
    // The sign is tested before the cast, as -1 would become a huge index; states such as -1 or 3
    // give an empty text.
    return state >= 0 && state < static_cast<int>(mBooleanTexts.size()) ? mBooleanTexts[static_cast<std::size_t>(state)] : QString();
}

TdmLocalisation& dmLocalisation()
{
    static TdmLocalisation instance;
    return instance;
}

QString LanguageFilePath()
{
    return GetExeFolder() + QStringLiteral("Inkvault.sib");
}

int ActivateLanguage(TLangDispatcher& dispatcher, int language)
{
    try {
        dispatcher.SetActiveLanguage(language);
    } catch (const ELanguageError&) {
        // This call is outside the try, so an error raised here reaches the caller.
        dispatcher.SetActiveLanguage(kDesignLanguage);
    }
    return dispatcher.ActiveLanguage();
}

namespace {
TLangTable* gSharedTable = nullptr;
} // namespace

void SetSharedLanguageTable(TLangTable* table)
{
    // Whoever registers a table must pass null before destroying it, or later readers get a
    // dangling pointer.
    gSharedTable = table;
}

TLangTable* SharedLanguageTable()
{
    return gSharedTable;
}
