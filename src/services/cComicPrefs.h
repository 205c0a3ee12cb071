#pragma once
// The comic product's settings: the settings root, issue display, daily
// checks, currency and the per-field rules that decide which values are
// taken from the online database when a comic is added or updated.
#include "services/cVellorPrefs.h"

#include <array>
#include <functional>

class TRegistryHive;

enum TDownloadBackCover : int { dbNever = 0, dbWrapAround = 1, dbAlways = 2 };
enum TIssueDisplay : int { idNormal = 0, idSpace = 1, idDash = 2, idSlash = 3 };

// The fields with an add rule and an update rule, in the order they are stored.
enum class TComicRuleField : int {
    FrontCover, BackCover, PreviewArt, Backdrop, PriceData, Variant, VariantDescription, SeriesGroup,
    Title, Creators, Characters, Plot, Genres, ReleaseDate, PublicationDate, Series, Format, Publisher,
    Imprint, Country, Language, Age, Pages
};
inline constexpr int kComicRuleFieldCount = 23;

// Update rule values.
inline constexpr int kUpdateLeave = 0;
inline constexpr int kUpdateEmptyFields = 1;
inline constexpr int kUpdateReplace = 2;

// One add and one update rule per field, named as the Options
// dialog and the download settings dialog know them.
#define IK_COMIC_RULE(Field)                                                                          \
public:                                                                                               \
    int Update##Field##Pref() const { return UpdateRule(TComicRuleField::Field); }                    \
    void SetUpdate##Field##Pref(int value) { SetUpdateRule(TComicRuleField::Field, value); }          \
    int Download##Field##Pref() const { return AddRule(TComicRuleField::Field); }                     \
    void SetDownload##Field##Pref(int value) { SetAddRule(TComicRuleField::Field, value); }

class TComicPrefs final : public TVellorPrefs {
    Q_OBJECT
    Q_PROPERTY(int IssueDisplayInt READ IssueDisplayInt WRITE SetIssueDisplayInt)
    Q_PROPERTY(int DoubleclickActionInt READ DoubleclickActionInt WRITE SetDoubleclickActionInt)
    Q_PROPERTY(bool SetReadItFromRating READ SetReadItFromRating WRITE SetSetReadItFromRating)
    Q_PROPERTY(bool SetReadWhenFromReadIt READ SetReadWhenFromReadIt WRITE SetSetReadWhenFromReadIt)
    Q_PROPERTY(bool ShowGeneratedSlabLabels READ ShowGeneratedSlabLabels WRITE SetShowGeneratedSlabLabels)
    Q_PROPERTY(bool ShowLetterGradesForRawComics READ ShowLetterGradesForRawComics WRITE SetShowLetterGradesForRawComics)
    Q_PROPERTY(bool ShowMangaInPullListDiscoverMode READ ShowMangaInPullListDiscoverMode WRITE SetShowMangaInPullListDiscoverMode)
    Q_PROPERTY(bool ShowPreviewArtAsBackdrop READ ShowPreviewArtAsBackdrop WRITE SetShowPreviewArtAsBackdrop)
    Q_PROPERTY(bool ShowTemplateHaveWantIssues READ ShowTemplateHaveWantIssues WRITE SetShowTemplateHaveWantIssues)
    Q_PROPERTY(QString LocalCurrency READ LocalCurrency WRITE SetLocalCurrency)
    Q_PROPERTY(int LocalCurrencyIdx READ LocalCurrencyIdx WRITE SetLocalCurrencyIdx)

public:
    // Opens the user's settings and loads them.
    explicit TComicPrefs(TRegistryHive& hive);
    TComicPrefs();
    // Saves the settings.
    ~TComicPrefs() override;

    int UpdateRule(TComicRuleField field) const;
    void SetUpdateRule(TComicRuleField field, int value);
    int AddRule(TComicRuleField field) const;
    void SetAddRule(TComicRuleField field, int value);

    IK_COMIC_RULE(FrontCover)
    IK_COMIC_RULE(BackCover)
    IK_COMIC_RULE(PreviewArt)
    IK_COMIC_RULE(Backdrop)
    IK_COMIC_RULE(PriceData)
    IK_COMIC_RULE(Variant)
    IK_COMIC_RULE(VariantDescription)
    IK_COMIC_RULE(SeriesGroup)
    IK_COMIC_RULE(Title)
    IK_COMIC_RULE(Creators)
    IK_COMIC_RULE(Characters)
    IK_COMIC_RULE(Plot)
    IK_COMIC_RULE(Genres)
    IK_COMIC_RULE(ReleaseDate)
    IK_COMIC_RULE(PublicationDate)
    IK_COMIC_RULE(Series)
    IK_COMIC_RULE(Format)
    IK_COMIC_RULE(Publisher)
    IK_COMIC_RULE(Imprint)
    IK_COMIC_RULE(Country)
    IK_COMIC_RULE(Language)
    IK_COMIC_RULE(Age)
    IK_COMIC_RULE(Pages)

    int DoubleclickActionInt() const { return DoubleclickAction(); }
    void SetDoubleclickActionInt(int value);
    int IssueDisplayInt() const { return IssueDisplay(); }
    // A negative value (or one that names no display) is ignored.
    void SetIssueDisplayInt(int value);

    // The position of LocalCurrency in the currency list, 0 when it is not
    // there; writing an index outside 1..count-1 picks the first currency.
    int LocalCurrencyIdx() const;
    void SetLocalCurrencyIdx(int index);

    // The older back-cover choice, only the default of the back-cover add rule.
    int IkvDownloadBackCover() const { return mIkvDownloadBackCover.load(std::memory_order_relaxed); }

    IK_PREF_VALUE(TDoubleclickAction, DoubleclickAction)
    IK_PREF_VALUE(TDateTime, LastDailyUpdateCheck)
    IK_PREF_VALUE(TDateTime, LastNewReleaseCheck)
    IK_PREF_VALUE(bool, ShowMangaInPullListDiscoverMode)
    IK_PREF_VALUE(bool, DownloadIssueExtEdition)
    IK_PREF_VALUE(bool, DownloadSeriesGroup)
    IK_PREF_VALUE(bool, DownloadTitleData)
    IK_PREF_VALUE(bool, DownloadCreators)
    IK_PREF_VALUE(bool, DownloadCharacters)
    IK_PREF_VALUE(bool, DownloadPlot)
    IK_PREF_VALUE(bool, DownloadPreviewArt)
    IK_PREF_VALUE(bool, ShowPreviewArtAsBackdrop)
    IK_PREF_VALUE(TIssueDisplay, IssueDisplay)
    IK_PREF_VALUE(bool, ShowTemplateHaveWantIssues)
    IK_PREF_VALUE(bool, SetReadItFromRating)
    IK_PREF_VALUE(bool, SetReadWhenFromReadIt)
    IK_PREF_VALUE(int, DownloadKeyInfo)
    IK_PREF_VALUE(int, OverrideKeyInfo)
    IK_PREF_TEXT(LocalCurrency)
    IK_PREF_VALUE(TDateTime, LastCurrenciesRefresh)
    IK_PREF_VALUE(TDateTime, LastCustomLabelRefresh)
    IK_PREF_VALUE(bool, ShowGeneratedSlabLabels)
    IK_PREF_VALUE(bool, ShowLetterGradesForRawComics)

protected:
    QString GetRegistryRoot() const override;
    void Load() override;
    void Save() override;

private:
    void LoadRules();
    int AddRuleDefault(TComicRuleField field) const;

    std::array<std::atomic<int>, kComicRuleFieldCount> mUpdateRules{};
    std::array<std::atomic<int>, kComicRuleFieldCount> mAddRules{};
    std::atomic<int> mIkvDownloadBackCover{dbAlways};
};

// The codes of the currency list, in order; the global data module, which
// owns the list, sets this while it lives.
void SetCurrencyCodeSource(std::function<QStringList()> source);

// The same object as Prefs, typed as the comic settings.
extern TComicPrefs* ComicPrefs;

// Creates and loads the program's settings object (Prefs and ComicPrefs).
void CreateGlobalPrefs();
// Saves and frees it; logs "TfmMainBase - free prefs" first.
void FreeGlobalPrefs();
// Frees it without saving, for a start that hands over to a running one.
void AbandonGlobalPrefs();
