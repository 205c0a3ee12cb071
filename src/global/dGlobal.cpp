#include "global/dGlobal.h"

#include "model/cDataFields.h"
#include "services/FileUtils.h"
#include "services/Logger.h"
#include "services/cComicPrefs.h"

#include <QDir>
#include <QUrl>

namespace {
TdmGlobal::TCloudSyncFactory& CloudSyncFactory()
{
    static TdmGlobal::TCloudSyncFactory factory;
    return factory;
}

TdmGlobal::TSubmitFactory& SubmitFactory()
{
    static TdmGlobal::TSubmitFactory factory;
    return factory;
}

const TLangTable*& BookTable()
{
    static const TLangTable* table = nullptr;
    return table;
}

struct TComicText {
    const char* key;
    const char* english;
};

// The comic texts of the shared table.
const TComicText kComicTexts[] = {
    {"strkComic_MetaInfoGroup_Comic", "Comic"},
    {"strkComic_MetaInfoGroup_Value", "Value"},
    {"strkComic_MetaInfo_CoverSeparator", "Cover Separator"},
    {"strkComic_MetaInfo_CoverPenciler", "Cover Penciler"},
    {"strkComic_MetaInfo_CoverColorist", "Cover Colorist"},
    {"strkComic_MetaInfo_CoverInker", "Cover Inker"},
    {"strkComic_MetaInfo_CoverArtist", "Cover Artist"},
    {"strkComic_MetaInfo_Separator", "Separator"},
    {"strkComic_Genre_Horror", "Horror"},
    {"strkComic_Genre_Fantasy", "Fantasy"},
    {"strkComic_Genre_Adventure", "Adventure"},
    {"strkComic_Genre_Crime", "Crime"},
    {"strkComic_Genre_War", "War"},
    {"strkComic_Genre_Comedy", "Comedy"},
    {"strkComic_Genre_ScienceFiction", "Science Fiction"},
    {"strkComic_Genre_Thriller", "Thriller"},
    {"strkComic_MetaInfo_Quantity", "Quantity"},
    {"kComic_MetaInfo_Readit", "Read It"},
    {"kComic_MetaInfo_ReadingDate", "Reading Date"},
    {"kComic_MetaInfo_ReadingYear", "Reading Year"},
    {"kComic_MetaInfo_ReadTimes", "Read Times"},
    {"strkComic_MetaInfo_Issue", "Issue"},
    {"strkComic_MetaInfo_IssueExt", "Issue Ext"},
    {"strkComic_MetaInfo_Edition", "Edition"},
    {"strkComic_MetaInfo_Color", "Color"},
    {"strkComic_MetaInfo_SeriesGroup", "Series Group"},
    {"strkComic_MetaInfo_Age", "Age"},
    {"strkComic_MetaInfo_ComicID", "Comic ID"},
    {"strkComic_MetaInfo_ComicPagecount", "Comic Pages"},
    {"strkComic_MetaInfo_ComicPlot", "Comic Plot"},
    {"strkComic_MetaInfo_ComicSubtitle", "Comic Subtitle"},
    {"strkComic_MetaInfo_ComicTitle", "Comic Title"},
    {"strkComic_MetaInfo_QZComicID", "QZOnline Comic ID"},
    {"strkComic_MetaInfo_QZComicLastReceivedVersion", "QZOnline Comic Last Received Revision"},
    {"strBook_MetaInfo_KvxSeriesID", "Series ID"},
    {"strkComic_MetaInfo_SerieLetter", "Series Letter"},
    {"strkComic_MetaInfo_Plotter", "Plotter"},
    {"strkComic_MetaInfo_Scripter", "Scripter"},
    {"strkComic_MetaInfo_Layouts", "Layouts"},
    {"strkComic_MetaInfo_Painter", "Painter"},
    {"strkComic_MetaInfo_EditorInChief", "Editor in Chief"},
    {"strkComic_MetaInfo_UserRole1", "User Role 1"},
    {"strkComic_MetaInfo_UserRole2", "User Role 2"},
    {"strkComic_MetaInfo_UserRole3", "User Role 3"},
    {"strkComic_MetaInfo_WraparoundCover", "Wraparound Cover"},
    {"IDS_62", "N/A"},
    {"strComic_Condition_Incomplete", "Incomplete"},
    {"strComic_Condition_ExtremlyPoor", "Extremely Poor"},
    {"strComic_Condition_GemMint", "Gem Mint"},
    {"strComic_Key_No", "No"},
    {"strComic_Key_Minor", "Minor"},
    {"strComic_Key_Major", "Major"},
};

// The book module's condition names and their English design texts.
const TComicText kConditions[] = {
    {"Poor", "Poor"}, {"Fair", "Fair"},         {"Good", "Good"},           {"VeryGood", "Very Good"},
    {"Fine", "Fine"}, {"VeryFine", "Very Fine"}, {"NearMint", "Near Mint"}, {"Mint", "Mint"},
};

enum TGradeForm { gfShared, gfPlain, gfBetween, gfMinus, gfPlus, gfNamed };

struct TGradeRow {
    const char* number;
    TGradeForm form;
    const char* first;  // condition name, shared key or fixed name
    const char* second; // the upper condition of a "between" grade
};

// The comic grades 1..31 (grade 0 is "N/A").
const TGradeRow kGrades[] = {
    {"0.1", gfShared, "strComic_Condition_Incomplete", nullptr},
    {"0.3", gfShared, "strComic_Condition_ExtremlyPoor", nullptr},
    {"0.5", gfPlain, "Poor", nullptr},
    {"1.0", gfPlain, "Fair", nullptr},
    {"1.5", gfBetween, "Fair", "Good"},
    {"1.8", gfMinus, "Good", nullptr},
    {"2.0", gfPlain, "Good", nullptr},
    {"2.5", gfPlus, "Good", nullptr},
    {"3.0", gfBetween, "Good", "VeryGood"},
    {"3.5", gfMinus, "VeryGood", nullptr},
    {"4.0", gfPlain, "VeryGood", nullptr},
    {"4.5", gfPlus, "VeryGood", nullptr},
    {"5.0", gfBetween, "VeryGood", "Fine"},
    {"5.5", gfMinus, "Fine", nullptr},
    {"6.0", gfPlain, "Fine", nullptr},
    {"6.5", gfPlus, "Fine", nullptr},
    {"7.0", gfBetween, "Fine", "VeryFine"},
    {"7.5", gfMinus, "VeryFine", nullptr},
    {"8.0", gfPlain, "VeryFine", nullptr},
    {"8.5", gfPlus, "VeryFine", nullptr},
    {"9.0", gfBetween, "VeryFine", "NearMint"},
    {"9.2", gfMinus, "NearMint", nullptr},
    {"9.4", gfPlain, "NearMint", nullptr},
    {"9.6", gfPlus, "NearMint", nullptr},
    {"9.8", gfBetween, "NearMint", "Mint"},
    {"9.9", gfPlain, "Mint", nullptr},
    {"10.0", gfShared, "strComic_Condition_GemMint", nullptr},
    {"NG", gfNamed, "No Grade", nullptr},
    {"PG", gfNamed, "Individual Page", nullptr},
    {"CVR", gfNamed, "Cover", nullptr},
    {"ART", gfNamed, "Original Art", nullptr},
};

// Fixed English names, not translated.
const char* const kLabelTypes[] = {"",
                                   "Universal Grade",
                                   "Signature Series",
                                   "Qualified Grade",
                                   "Restored Grade",
                                   "Pedigree Grade",
                                   "Conserved Grade",
                                   "Signature Series Qualified",
                                   "Signature Series Restored",
                                   "Signature Series Conserved",
                                   "CBCS Certified",
                                   "CBCS Authentic Signature",
                                   "CBCS Verified Signature",
                                   "CBCS Restored Grade",
                                   "CBCS Verified Red Label (legacy)"};
const char* const kPageQualities[] = {"",
                                      "White",
                                      "Off-White to White",
                                      "Off-White",
                                      "Cream to Off-White",
                                      "Cream",
                                      "Light Tan to Off-White",
                                      "Light Tan to Cream",
                                      "Light Tan",
                                      "Tan to Off-White",
                                      "Tan to Cream",
                                      "Tan",
                                      "Dark Tan to Off-White",
                                      "Dark Tan",
                                      "Brown to Off-White",
                                      "Brown to Tan",
                                      "Brown",
                                      "Brown / Brittle"};

bool IsWebAddress(const QString& address)
{
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty()
        && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}
} // namespace

TdmGlobal::TdmGlobal(QObject* owner)
    : TdmGlobalBase(owner)
{
    for (const TComicText& text : kComicTexts)
        siLangShared.AddText(QString::fromLatin1(text.key), QString::fromUtf8(text.english));
    // The product's create handler, then the base's: the texts exist first.
    UpdateStrings();
    UpdateStrings();

    if (ComicPrefs) {
        if (TCurrency* currency = InitCurrencies(ComicPrefs->LocalCurrency()))
            ComicPrefs->SetLocalCurrency(currency->mCurrencyCode);
    } else {
        InitCurrencies(QString());
    }
    SetCurrencyCodeSource([this] {
        QStringList codes;
        if (TCurrencyList* list = CurrencyList())
            for (int i = 0; i < list->GetCount(); ++i)
                codes.append(list->getItem(i)->mCurrencyCode);
        return codes;
    });
    dmGlobal = this;
}

TdmGlobal::~TdmGlobal()
{
    SetCurrencyCodeSource(nullptr);
    FreeCurrencies();
}

void TdmGlobal::SetCloudSyncFactory(TCloudSyncFactory factory)
{
    CloudSyncFactory() = std::move(factory);
}

void TdmGlobal::SetSubmitFactory(TSubmitFactory factory)
{
    SubmitFactory() = std::move(factory);
}

void TdmGlobal::SetBookLanguageTable(const TLangTable* table)
{
    BookTable() = table;
}

QString TdmGlobal::ConditionText(const char* name) const
{
    const QString key = QStringLiteral("strkBook_Condition_") + QString::fromLatin1(name);
    if (const TLangTable* table = BookTable())
        return table->GetText(key);
    for (const TComicText& condition : kConditions)
        if (qstrcmp(condition.key, name) == 0)
            return QString::fromUtf8(condition.english);
    return QString();
}

void TdmGlobal::BuildGradeNames()
{
    mGradeNames[0] = Shared("IDS_62");
    for (size_t i = 0; i < std::size(kGrades); ++i) {
        const TGradeRow& row = kGrades[i];
        const QString number = QString::fromLatin1(row.number);
        QString name;
        switch (row.form) {
        case gfShared:
            name = number + QLatin1Char(' ') + Shared(row.first);
            break;
        case gfPlain:
            name = QStringLiteral("%1 %2").arg(number, ConditionText(row.first));
            break;
        case gfBetween:
            name = QStringLiteral("%1 %2 / %3").arg(number, ConditionText(row.first), ConditionText(row.second));
            break;
        case gfMinus:
            name = QStringLiteral("%1 %2 -").arg(number, ConditionText(row.first));
            break;
        case gfPlus:
            name = QStringLiteral("%1 %2 +").arg(number, ConditionText(row.first));
            break;
        case gfNamed:
            name = QStringLiteral("%1 - %2").arg(number, QString::fromLatin1(row.first));
            break;
        }
        mGradeNames[i + 1] = name;
    }
}

void TdmGlobal::UpdateStrings()
{
    BuildGradeNames();
    mKeyNames = {Shared("strComic_Key_No"), Shared("strComic_Key_Minor"), Shared("strComic_Key_Major")};
    TdmGlobalBase::UpdateStrings();
}

QString TdmGlobal::ComicGradeName(int grade) const
{
    return grade >= 0 && grade < int(mGradeNames.size()) ? mGradeNames[size_t(grade)] : QString();
}

QString TdmGlobal::KeyComicName(int level) const
{
    return level >= 0 && level < int(mKeyNames.size()) ? mKeyNames[size_t(level)] : QString();
}

QString TdmGlobal::LabelTypeName(int index) const
{
    return index >= 0 && index < int(std::size(kLabelTypes)) ? QString::fromLatin1(kLabelTypes[index]) : QString();
}

QString TdmGlobal::PageQualityName(int index) const
{
    return index >= 0 && index < int(std::size(kPageQualities)) ? QString::fromLatin1(kPageQualities[index])
                                                                  : QString();
}

std::unique_ptr<TCloudSyncProcess> TdmGlobal::CreateCloudSyncProcess(bool silent)
{
    return CloudSyncFactory() ? CloudSyncFactory()(silent) : nullptr;
}

void TdmGlobal::CreateDefaultFolders()
{
    TdmGlobalBase::CreateDefaultFolders();
    if (!Prefs)
        return;
    // The documents folder holds the log and the user files: a fresh
    // install needs it from the first start.
    const QStringList folders = {GetDocumentsProductFolder(), Prefs->UserFilesFolder(), Prefs->ImageBaseFolder(),
                                 GetLocalAppDataProductFolder() + QStringLiteral("Temp/Images/"),
                                 Prefs->UserTemplatesFolder()};
    for (const QString& folder : folders)
        if (!folder.isEmpty() && !SafeDirectoryExists(folder))
            QDir().mkpath(folder);
}

TItemFormClass TdmGlobal::getLookupItemFormClass(const TLookupDataField* field) const
{
    if (dynamic_cast<const TSeriesLookupDataField*>(field))
        return TItemFormClass::TfmSeriesLookupItemComic;
    if (dynamic_cast<const TAlmanexCharacterLookupDataField*>(field))
        return TItemFormClass::TfmCharacterLookupItem;
    return TdmGlobalBase::getLookupItemFormClass(field);
}

TItemSelectionFormClass TdmGlobal::getLookupSelectionFromClass(const TLookupDataField* field) const
{
    if (dynamic_cast<const TAlmanexCharacterLookupDataField*>(field))
        return TItemSelectionFormClass::TfmPickListSelectionAlmanex;
    return TdmGlobalBase::getLookupSelectionFromClass(field);
}

void TdmGlobal::SubmitListToAlmanex(TDataRefList* list, QObject* form)
{
    if (!SubmitFactory())
        return;
    std::unique_ptr<TSubmitProcess> process = SubmitFactory()(form);
    if (!process)
        return;
    QString submitUrl;
    QString errorMessage;
    process->SubmitItemList(list, true, submitUrl, errorMessage);
    process.reset();
    if (!errorMessage.isEmpty()) {
        ShowInfo(errorMessage);
        return;
    }
    // Only a web page of a successful submission is opened; an address from
    // the reply that is anything else is not handed to the desktop.
    if (IsWebAddress(submitUrl))
        OpenAddress(submitUrl);
    else if (!submitUrl.isEmpty())
        LogMessage(QStringLiteral("Submission address refused: %1").arg(submitUrl), false, kLogError,
                   CurrentLogLevel());
}
