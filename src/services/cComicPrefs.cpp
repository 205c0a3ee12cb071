/*
 * Keeps the comic settings in memory and moves them between there and the registry, and owns the
 * one global settings object. Opening in the constructor loads the values, closing in the
 * destructor saves them; in between, readers and setters touch only memory. Load runs in a fixed
 * order: base settings, older download switches, then the rules, because the switches supply the
 * defaults of the add rules. Rules are held in two arrays indexed by TComicRuleField, with
 * kRuleNames giving the stored name at the same index. CreateGlobalPrefs, FreeGlobalPrefs and
 * AbandonGlobalPrefs keep Prefs and ComicPrefs pointing at the same object or both at null.
 */
#include "services/cComicPrefs.h"

#include "platform/registry/Registry.h"
#include "services/Logger.h"
#include "services/ProductInfo.h"

// Does not own the object; the pointer in Holder() does.
TComicPrefs* ComicPrefs = nullptr;

namespace {
const QString kSettings = QStringLiteral("Settings");
const QString kDatabases = QStringLiteral("Databases");
const QString kUpdateSettings = QStringLiteral("Update Settings");
const QString kDownloadSettings = QStringLiteral("Download Settings");

// Value names of the rules, in TComicRuleField order.
const std::array<QString, kComicRuleFieldCount> kRuleNames = {
    QStringLiteral("Front Cover"), QStringLiteral("Back Cover"), QStringLiteral("Preview Art"),
    QStringLiteral("Backdrop"), QStringLiteral("Price Data"), QStringLiteral("Issue Variant"),
    QStringLiteral("Issue Variant Description"), QStringLiteral("Series Group"), QStringLiteral("Title"),
    QStringLiteral("Creators"), QStringLiteral("Characters"), QStringLiteral("Plot"), QStringLiteral("Genres"),
    QStringLiteral("Release Date"), QStringLiteral("Publication Date"), QStringLiteral("Series"),
    QStringLiteral("Format"), QStringLiteral("Publisher"), QStringLiteral("Imprint"), QStringLiteral("Country"),
    QStringLiteral("Language"), QStringLiteral("Age"), QStringLiteral("Pages"),
};

// The enumerator's number is the position in mUpdateRules, mAddRules and kRuleNames alike, so a
// new field needs its name at the same place in the list and a higher kComicRuleFieldCount.
constexpr int Index(TComicRuleField field)
{
    return static_cast<int>(field);
}

// The highest add rule a field takes: the back cover has three choices.
int HighestAddRule(TComicRuleField field)
{
    // dbAlways is 2, so the back cover takes 0 to 2 and every other field 0 or 1.
    return field == TComicRuleField::BackCover ? dbAlways : 1;
}
} // namespace

TComicPrefs::TComicPrefs(TRegistryHive& hive)
    : TVellorPrefs(hive)
{
    // Called in this constructor's body and not left to the base constructor: during base
    // construction virtual calls would not yet reach this class's GetRegistryRoot and Load.
    Open();
}

TComicPrefs::TComicPrefs()
    : TComicPrefs(TRegistryHive::CurrentUser())
{
}

TComicPrefs::~TComicPrefs()
{
    // Must happen while this class is still whole. Once this destructor has finished, the rule
    // arrays are gone and a virtual Save would end in the base class.
    Close();
}

QString TComicPrefs::GetRegistryRoot() const
{
    return QStringLiteral("\\Software\\%1\\Comic").arg(ProductInfo::kMakerFolder);
}

// Relaxed order is enough, since each rule is a value of its own and reading one says nothing
// about the state of another.
int TComicPrefs::UpdateRule(TComicRuleField field) const
{
    return mUpdateRules[Index(field)].load(std::memory_order_relaxed);
}

// Stores the value as given; callers pass kUpdateLeave, kUpdateEmptyFields or kUpdateReplace.
void TComicPrefs::SetUpdateRule(TComicRuleField field, int value)
{
    mUpdateRules[Index(field)].store(value, std::memory_order_relaxed);
}

int TComicPrefs::AddRule(TComicRuleField field) const
{
    return mAddRules[Index(field)].load(std::memory_order_relaxed);
}

// A call for the series field changes nothing, so that rule keeps the 1 that LoadRules gave it.
void TComicPrefs::SetAddRule(TComicRuleField field, int value)
{
    if (field == TComicRuleField::Series)
        return; // series are always taken
    mAddRules[Index(field)].store(value, std::memory_order_relaxed);
}

void TComicPrefs::SetDoubleclickActionInt(int value)
{
    // The range is tested before the cast, so only numbers between the first and last action
    // become an enum value; others leave the setting as it was.
    if (value >= dcaAction && value <= dcaDetails)
        SetDoubleclickAction(static_cast<TDoubleclickAction>(value));
}

namespace {
// Built on first use, so the source can be set and asked for whatever the order of start-up.
std::function<QStringList()>& CurrencyCodeSource()
{
    static std::function<QStringList()> source;
    return source;
}

QStringList CurrencyCodes()
{
    // With no source installed the list is empty. LocalCurrencyIdx then gives 0 and
    // SetLocalCurrencyIdx does nothing.
    return CurrencyCodeSource() ? CurrencyCodeSource()() : QStringList();
}
} // namespace

void SetCurrencyCodeSource(std::function<QStringList()> source)
{
    CurrencyCodeSource() = std::move(source);
}

int TComicPrefs::LocalCurrencyIdx() const
{
    // indexOf gives -1 for a code that is not in the list, which qMax lifts to 0. A result of 0
    // can therefore mean the first currency or an unknown one.
    return qMax(0, int(CurrencyCodes().indexOf(LocalCurrency())));
}

void TComicPrefs::SetLocalCurrencyIdx(int index)
{
    const QStringList codes = CurrencyCodes();
    // Without codes there is no first entry to fall back on, so the stored currency stays and
    // codes.at(0) is never reached.
    if (codes.isEmpty())
        return;
    // With three codes, index 2 picks the third, while -1 and 3 both become 0 and pick the first.
    if (index <= 0 || index >= codes.size())
        index = 0;
    SetLocalCurrency(codes.at(index));
}

void TComicPrefs::SetIssueDisplayInt(int value)
{
    // Accepts 0 (idNormal) to 3 (idSlash); a 4 leaves the display unchanged.
    if (value >= idNormal && value <= idSlash)
        SetIssueDisplay(static_cast<TIssueDisplay>(value));
}

// Gives the add rule for a field that has none stored yet, taken from the older switch for the
// same data. It reads members that Load fills, so it is only meaningful after those have been
// read.
int TComicPrefs::AddRuleDefault(TComicRuleField field) const
{
    switch (field) {
    case TComicRuleField::FrontCover:
        return mOldDownloadFrontCover ? 1 : 0;
    case TComicRuleField::BackCover:
        // The one case that can give 2, as this older choice already has the three back-cover
        // values.
        return IkvDownloadBackCover();
    case TComicRuleField::PreviewArt:
        return DownloadPreviewArt() ? 1 : 0;
    case TComicRuleField::Backdrop:
        return mOldDownloadBackdrop ? 1 : 0;
    case TComicRuleField::PriceData:
        return mOldDownloadPriceData ? 1 : 0;
    case TComicRuleField::Variant:
        return DownloadIssueExtEdition() ? 1 : 0;
    case TComicRuleField::SeriesGroup:
        return DownloadSeriesGroup() ? 1 : 0;
    case TComicRuleField::Title:
        return DownloadTitleData() ? 1 : 0;
    case TComicRuleField::Creators:
        return DownloadCreators() ? 1 : 0;
    case TComicRuleField::Characters:
        return DownloadCharacters() ? 1 : 0;
    case TComicRuleField::Plot:
        return DownloadPlot() ? 1 : 0;
    // Fields without an older switch, such as genres, country or pages, are taken by default.
    default:
        return 1;
    }
}

void TComicPrefs::Load()
{
    // The base class goes first; the inherited mOldDownload values serve as defaults further down.
    TVellorPrefs::Load();
    SetCurrentDatabaseFilename(ReadText(kDatabases, QStringLiteral("CurrentDatabase"), QString()));

    // The numbers after the name are the fallback, the lowest and the highest value. The limits
    // are the first and last enumerator, which is what makes the cast to the enum valid.
    SetDoubleclickAction(static_cast<TDoubleclickAction>(
        ReadNumberInRange(kSettings, QStringLiteral("Doubleclick"), dcaAction, dcaAction, dcaDetails)));
    SetLastDailyUpdateCheck(ReadDate(kSettings, QStringLiteral("DailyUpdateCheck"), 0));
    SetLastNewReleaseCheck(ReadDate(kSettings, QStringLiteral("NewReleaseCheck"), 0));
    SetShowMangaInPullListDiscoverMode(ReadSwitch(kSettings, QStringLiteral("ShowMangaInPullListDiscoverMode"), false));
    SetDownloadIssueExtEdition(ReadSwitch(kSettings, QStringLiteral("DownloadIssueExtEdition"), true));
    SetDownloadSeriesGroup(ReadSwitch(kSettings, QStringLiteral("DownloadSeriesGroup"), true));
    SetDownloadTitleData(ReadSwitch(kSettings, QStringLiteral("DownloadTitleData"), true));
    SetDownloadCreators(ReadSwitch(kSettings, QStringLiteral("DownloadCreators"), true));
    SetDownloadCharacters(ReadSwitch(kSettings, QStringLiteral("DownloadCharacters"), true));
    SetDownloadPlot(ReadSwitch(kSettings, QStringLiteral("DownloadPlot"), true));
    SetDownloadPreviewArt(ReadSwitch(kSettings, QStringLiteral("DownloadPreviewArt"), true));
    SetShowPreviewArtAsBackdrop(ReadSwitch(kSettings, QStringLiteral("Show Preview Art as Backdrop"), true));
    // The default turns a yes/no switch into the three-way choice: on gives dbAlways (2), off
    // gives dbNever (0). dbWrapAround can only come from a stored value.
    mIkvDownloadBackCover = ReadNumberInRange(kSettings, QStringLiteral("IkvDownloadBackCover"),
                                              mOldDownloadBackCover ? dbAlways : dbNever, dbNever, dbAlways);
    SetIssueDisplay(static_cast<TIssueDisplay>(
        ReadNumberInRange(kSettings, QStringLiteral("IssueDisplay"), idNormal, idNormal, idSlash)));
    SetShowTemplateHaveWantIssues(ReadSwitch(kSettings, QStringLiteral("Show Template Have Want Issues"), true));
    SetShowSeriesSortNamesInTree(ReadSwitch(kSettings, QStringLiteral("Show Series Sort Name"), false));
    SetSetReadItFromRating(ReadSwitch(kSettings, QStringLiteral("Set ReadIt From Rating"), true));
    SetSetReadWhenFromReadIt(ReadSwitch(kSettings, QStringLiteral("Set ReadWhen From ReadIt"), false));

    // Has to follow the switches and mIkvDownloadBackCover above, because AddRuleDefault reads
    // them. Called earlier, it would derive the defaults from values not loaded yet.
    LoadRules();

    SetDownloadKeyInfo(ReadNumberInRange(kSettings, QStringLiteral("Key Info Download"), 1, 0, 2));
    SetOverrideKeyInfo(ReadNumberInRange(kSettings, QStringLiteral("Key Info Override"), 0, 0, 1));
    SetLocalCurrency(ReadText(kSettings, QStringLiteral("Currency"), QString()));
    SetLastCurrenciesRefresh(ReadDate(kSettings, QStringLiteral("Last Currency Refresh"), 0));
    SetLastCustomLabelRefresh(ReadDate(kSettings, QStringLiteral("Last Custom Label Refresh"), 0));
    SetShowGeneratedSlabLabels(ReadSwitch(kSettings, QStringLiteral("Show Generated Slab Labels"), true));
    SetShowLetterGradesForRawComics(ReadSwitch(kSettings, QStringLiteral("Show Letter Grades For Raw Comics"), false));
}

void TComicPrefs::LoadRules()
{
    for (int i = 0; i < kComicRuleFieldCount; ++i) {
        const auto field = static_cast<TComicRuleField>(i);
        // By default an update fills empty fields only, but leaves the back cover alone.
        const int fallback = field == TComicRuleField::BackCover ? kUpdateLeave : kUpdateEmptyFields;
        mUpdateRules[i] = ReadNumberInRange(kUpdateSettings, kRuleNames[i], fallback, kUpdateLeave, kUpdateReplace);
    }
    // The add rules' defaults come from the older switches, read above.
    for (int i = 0; i < kComicRuleFieldCount; ++i) {
        const auto field = static_cast<TComicRuleField>(i);
        // The series rule is fixed at 1 and any stored value is passed over, matching SetAddRule
        // and Save.
        if (field == TComicRuleField::Series) {
            mAddRules[i] = 1;
            continue;
        }
        // Example: with no stored plot rule and DownloadPlot off, the default is 0 and plots are
        // not taken. Once Save has written the rule, the stored number counts and the switch no
        // longer matters.
        mAddRules[i] = ReadNumberInRange(kDownloadSettings, kRuleNames[i], AddRuleDefault(field), 0, HighestAddRule(field));
    }
}

// Mirrors Load: section and value name must be the same text in both, including the mix of names
// with and without blanks, or a setting falls back to its default at the next start.
void TComicPrefs::Save()
{
    TVellorPrefs::Save();
    TRegistryIniFile& ini = Ini();
    ini.WriteInteger(kSettings, QStringLiteral("Doubleclick"), DoubleclickAction());
    ini.WriteDateTime(kSettings, QStringLiteral("DailyUpdateCheck"), LastDailyUpdateCheck());
    ini.WriteDateTime(kSettings, QStringLiteral("NewReleaseCheck"), LastNewReleaseCheck());
    ini.WriteBool(kSettings, QStringLiteral("ShowMangaInPullListDiscoverMode"), ShowMangaInPullListDiscoverMode());
    ini.WriteBool(kSettings, QStringLiteral("DownloadIssueExtEdition"), DownloadIssueExtEdition());
    ini.WriteBool(kSettings, QStringLiteral("DownloadSeriesGroup"), DownloadSeriesGroup());
    ini.WriteBool(kSettings, QStringLiteral("DownloadTitleData"), DownloadTitleData());
    ini.WriteBool(kSettings, QStringLiteral("DownloadCreators"), DownloadCreators());
    ini.WriteBool(kSettings, QStringLiteral("DownloadCharacters"), DownloadCharacters());
    ini.WriteBool(kSettings, QStringLiteral("DownloadPlot"), DownloadPlot());
    ini.WriteBool(kSettings, QStringLiteral("DownloadPreviewArt"), DownloadPreviewArt());
    ini.WriteBool(kSettings, QStringLiteral("Show Preview Art as Backdrop"), ShowPreviewArtAsBackdrop());
    // Still written although it only feeds the default of the back-cover add rule, so the older
    // choice survives a save.
    ini.WriteInteger(kSettings, QStringLiteral("IkvDownloadBackCover"), IkvDownloadBackCover());
    ini.WriteInteger(kSettings, QStringLiteral("IssueDisplay"), IssueDisplay());
    ini.WriteBool(kSettings, QStringLiteral("Show Template Have Want Issues"), ShowTemplateHaveWantIssues());
    ini.WriteBool(kSettings, QStringLiteral("Show Series Sort Name"), ShowSeriesSortNamesInTree());
    ini.WriteBool(kSettings, QStringLiteral("Set ReadIt From Rating"), SetReadItFromRating());
    ini.WriteBool(kSettings, QStringLiteral("Set ReadWhen From ReadIt"), SetReadWhenFromReadIt());

    // Names and values are matched by index alone. The update and add rules share kRuleNames and
    // are kept apart by their sections.
    for (int i = 0; i < kComicRuleFieldCount; ++i)
        ini.WriteInteger(kUpdateSettings, kRuleNames[i], mUpdateRules[i].load(std::memory_order_relaxed));
    for (int i = 0; i < kComicRuleFieldCount; ++i)
        if (static_cast<TComicRuleField>(i) != TComicRuleField::Series)
            ini.WriteInteger(kDownloadSettings, kRuleNames[i], mAddRules[i].load(std::memory_order_relaxed));

    ini.WriteInteger(kSettings, QStringLiteral("Key Info Download"), DownloadKeyInfo());
    ini.WriteInteger(kSettings, QStringLiteral("Key Info Override"), OverrideKeyInfo());
    ini.WriteString(kSettings, QStringLiteral("Currency"), LocalCurrency());
    ini.WriteDateTime(kSettings, QStringLiteral("Last Currency Refresh"), LastCurrenciesRefresh());
    ini.WriteDateTime(kSettings, QStringLiteral("Last Custom Label Refresh"), LastCustomLabelRefresh());
    ini.WriteBool(kSettings, QStringLiteral("Show Generated Slab Labels"), ShowGeneratedSlabLabels());
    ini.WriteBool(kSettings, QStringLiteral("Show Letter Grades For Raw Comics"), ShowLetterGradesForRawComics());
}

// --- The global settings object ---

namespace {
// Clears both pointers together, so no caller finds one set and the other null. The object itself
// stays with Holder().
void ClearGlobals()
{
    Prefs = nullptr;
    ComicPrefs = nullptr;
}

// Never destroyed: settings still held when the process ends (a library
// that called exit(), a test that never freed them) must not be saved or
// flushed then, as the cached texts and tables a save reads may already be
// gone. The orderly end frees and saves them through FreeGlobalPrefs.
std::unique_ptr<TComicPrefs>& Holder()
{
    static auto* holder = new std::unique_ptr<TComicPrefs>;
    return *holder;
}
} // namespace

// A second call while the settings exist keeps the present object and its unsaved changes.
void CreateGlobalPrefs()
{
    if (ComicPrefs)
        return;
    // The globals are set only after the constructor has finished loading, so they never point to
    // a half-built object; they are still null while Load runs.
    auto prefs = std::make_unique<TComicPrefs>();
    Holder() = std::move(prefs);
    ComicPrefs = Holder().get();
    Prefs = ComicPrefs;
}

void FreeGlobalPrefs()
{
    if (!Holder())
        return;
    LogMessage(QStringLiteral("TfmMainBase - free prefs"), false, kLogTrace, CurrentLogLevel());
    // Cleared before the reset, because the destructor saves: code running during that save finds
    // null and not an object being destroyed.
    ClearGlobals();
    Holder().reset();
}

void AbandonGlobalPrefs()
{
    if (!Holder())
        return;
    // Must come before the reset, whose destructor call to Close would otherwise save the
    // settings.
    Holder()->Abandon();
    ClearGlobals();
    Holder().reset();
}
