/*
 * Extends the general options dialog with the comic rows, their bindings to ComicPrefs and a local
 * currency combo fed from the shared currency list. The base class drives the work: it calls the
 * overrides here for rows, bindings and named methods while building the dialog, and SaveOptions
 * after it was accepted. The currency combo is filled from the list in memory at once, and a
 * download may later replace that list and fill the combo again. The list and its combo must stay
 * in step, because the choice is stored as an index into the list.
 */
#include "ui/tools/fOptions.h"

#include "global/dGlobalBase.h"
#include "model/cRootItem.h"
#include "platform/xml/XmlDocument.h"
#include "services/DateUtils.h"
#include "services/ServiceAddresses.h"
#include "services/cAsyncHTTPThread.h"
#include "services/cComicPrefs.h"
#include "ui/add/fDownloadPrefs.h"

#include <QComboBox>

namespace {

// Rows with the same property on the same page build one control together: the two
// DoubleClickActionInt rows become radio items 0 and 1, the four IssueDisplayInt rows items 0 to
// 3. The item's place is the number that gets stored, so reordering such rows changes what saved
// options mean.
const std::vector<TOptionRowTexts> kComicRows = {
    {"10", "behaviour", "DoubleClickActionInt", "otRadioGroup", "", "strBehaviour", "", "-1", "", "doubleClickAction", "11", "", "", "strGroupDoubleClick", "strEditComic"},
    {"10", "behaviour", "DoubleClickActionInt", "otRadioGroup", "", "strBehaviour", "", "-1", "", "doubleClickAction", "12", "", "", "strGroupDoubleClick", "strShowStories"},
    {"10", "behaviour", "ShowPreviewArtAsBackdrop", "otCheckBox", "", "strBehaviour", "", "-1", "", "", "15", "", "", "", "strShowPreviewAsBackdrop"},
    {"12", "behaviour", "ShowUDFListTypeWarning", "otCheckBox", "", "strBehaviour", "strUserDefinedFields", "-1", "", "", "5", "", "", "", "strShowUDFListTypeWarning"},
    {"13", "behaviour", "SetReadItFromRating", "otCheckBox", "", "strBehaviour", "strAutomation", "-1", "", "", "40", "", "", "", "strReadItFromRating"},
    {"13", "behaviour", "SetReadWhenFromReadIt", "otCheckBox", "", "strBehaviour", "strAutomation", "-1", "", "", "45", "", "", "", "strDateFromReadIt"},
    {"20", "customization", "ShowTemplateHaveWantIssues", "otCheckBox", "", "strCustomization", "", "-1", "", "", "25", "", "", "", "strShowTemplateHaveWantIssues"},
    {"20", "customization", "LocalCurrencyIdx", "otComboBox", "UpdateCurrencyCombo", "strCustomization", "", "-1", "", "currencycode", "50", "", "", "strCurrency", "USD"},
    {"20", "customization", "ShowGeneratedSlabLabels", "otCheckBox", "", "strCustomization", "", "-1", "", "", "75", "", "", "", "strShowGeneratedSlabLabels"},
    {"20", "customization", "ShowLetterGradesForRawComics", "otCheckBox", "", "strCustomization", "", "-1", "", "", "76", "", "", "", "strShowLetterGradesForRawComics"},
    {"21", "addUpdate", "AddUpdate_button", "otButton", "", "strAddUpdateAuto", "", "-1", "AddUpdateSettings", "", "3", "", "", "", "strAddUpdateSettings"},
    {"21", "addUpdate", "AutoCloseQueryScreen", "otCheckBox", "", "strAddUpdateAuto", "", "-1", "", "", "5", "", "", "", "strAutoCloseAddAuto"},
    {"21", "addUpdate", "EditAfterAdd", "otCheckBox", "", "strAddUpdateAuto", "", "-1", "", "", "10", "", "", "", "strEditAfterAdd"},
    {"21", "addUpdate", "ShowMangaInPullListDiscoverMode", "otCheckBox", "", "strAddUpdateAuto", "", "-1", "", "", "15", "", "", "", "strShowMangaInDiscoverMode"},
    {"21", "addUpdate", "AddUpdateProxyButton_button", "otButton", "", "strAddUpdateAuto", "", "-1", "ProxySettings", "", "20", "", "", "", "strProxy"},
    {"30", "sorting", "ShowSeriesSortNamesInTree", "otCheckBox", "", "strSorting", "", "-1", "", "displaygr", "21", "", "", "", "strShowSeriesSortName"},
    {"30", "sorting", "IssueDisplayInt", "otRadioGroup", "", "strSorting", "", "-1", "", "issuedisplay", "34", "", "", "strIssueDisplayGroup", "strIssueDisplayNormal"},
    {"30", "sorting", "IssueDisplayInt", "otRadioGroup", "", "strSorting", "", "-1", "", "issuedisplay", "35", "", "", "strIssueDisplayGroup", "strIssueDisplaySpace"},
    {"30", "sorting", "IssueDisplayInt", "otRadioGroup", "", "strSorting", "", "-1", "", "issuedisplay", "36", "", "", "strIssueDisplayGroup", "strIssueDisplayDash"},
    {"30", "sorting", "IssueDisplayInt", "otRadioGroup", "", "strSorting", "", "-1", "", "issuedisplay", "37", "", "", "strIssueDisplayGroup", "strIssueDisplaySlash"},
    {"60", "barcodeScanning", "BarcodeSound", "otCheckBox", "", "strBarcodescanning", "", "-1", "", "", "4", "", "", "", "strPlaySoundBarcode"},
};

// The time-out of the download, in the HTTP client's seconds.
constexpr int kCurrencyTimeOut = 100;
constexpr int kCurrencyTries = 3;

} // namespace

std::vector<TOptionArray> ComicOptionRows()
{
    return MakeOptionRows(kComicRows);
}

QString CurrencyListUrl()
{
    return ServiceBase(TServiceHost::XmlService) + QStringLiteral("/currencylist.php");
}

// Returns a reference to one shared function, so assigning to it changes what the button opens in
// every dialog. An empty function is allowed and makes the button do nothing.
std::function<void(QWidget*)>& TfmOptions::AddUpdateSettingsOpener()
{
    static std::function<void(QWidget*)> opener = [](QWidget* owner) { TfmDownloadPrefs::OpenForm(owner, true, true); };
    return opener;
}

// FormCreate runs here and not in a constructor because it calls virtual methods; during the base
// constructor these would not reach the overrides of TfmOptions. The constructor is protected,
// which rules out make_unique.
std::unique_ptr<TfmOptionsBase> TfmOptions::CreateInstance(QWidget* owner)
{
    std::unique_ptr<TfmOptions> dialog(new TfmOptions(owner));
    dialog->FormCreate();
    return dialog;
}

bool TfmOptions::OpenForm(QWidget* owner, const QString& frameKey, const QString& subLevel, const QString& buttonName)
{
    return TfmOptionsBase::OpenForm(&TfmOptions::CreateInstance, owner, frameKey, subLevel, buttonName);
}

TfmOptions::TfmOptions(QWidget* owner) : TfmOptionsBase(owner) {}

TfmOptions::~TfmOptions()
{
    StopCurrencyThread();
}

void TfmOptions::done(int result)
{
    // The download's reply is not wanted once the dialog closes.
    StopCurrencyThread();
    TfmOptionsBase::done(result);
}

// Abort comes before wait, so that closing the dialog need not sit out the download's time-out and
// tries. The pointer stays set afterwards, so done and the destructor may both run this on the
// same thread object.
void TfmOptions::StopCurrencyThread()
{
    if (!mCurrencyThread)
        return;
    mCurrencyThread->Abort();
    mCurrencyThread->wait();
}

void TfmOptions::InitOptionRows()
{
    // The base call assigns metadata as a whole, so it has to come before the comic rows are
    // appended.
    TfmOptionsBase::InitOptionRows();
    const std::vector<TOptionArray> comic = ComicOptionRows();
    metadata.insert(metadata.end(), comic.begin(), comic.end());
}

// The one name serves as the property text, the getter and, after Set, the setter:
// LocalCurrencyIdx with toInt reads ComicPrefs->LocalCurrencyIdx() and writes
// SetLocalCurrencyIdx(v.toInt()). Without ComicPrefs the getter gives an invalid QVariant, which
// makes GetValue leave the control alone, and the setter does nothing.
#define IK_BIND_COMIC(Name, Convert)                                                                          \
    mBindings.Add(QStringLiteral(#Name), [] { return ComicPrefs ? QVariant(ComicPrefs->Name()) : QVariant(); }, \
                  [](const QVariant& v) { if (ComicPrefs) ComicPrefs->Set##Name(v.Convert()); });

void TfmOptions::InitBindings()
{
    TfmOptionsBase::InitBindings();
    IK_BIND_COMIC(DoubleclickActionInt, toInt)
    IK_BIND_COMIC(ShowPreviewArtAsBackdrop, toBool)
    IK_BIND_COMIC(SetReadItFromRating, toBool)
    IK_BIND_COMIC(SetReadWhenFromReadIt, toBool)
    IK_BIND_COMIC(ShowTemplateHaveWantIssues, toBool)
    IK_BIND_COMIC(LocalCurrencyIdx, toInt)
    IK_BIND_COMIC(LocalCurrency, toString)
    IK_BIND_COMIC(ShowGeneratedSlabLabels, toBool)
    IK_BIND_COMIC(ShowLetterGradesForRawComics, toBool)
    IK_BIND_COMIC(ShowMangaInPullListDiscoverMode, toBool)
    IK_BIND_COMIC(IssueDisplayInt, toInt)
}

TfmOptionsBase::TMethod TfmOptions::FindMethod(const QString& name)
{
    // The comic methods are tried first and everything else goes to the base class, which is how
    // the ProxySettings button among the comic rows finds its method.
    if (name.compare(QLatin1String("UpdateCurrencyCombo"), Qt::CaseInsensitive) == 0)
        return [this](QWidget* control) { UpdateCurrencyCombo(control); };
    if (name.compare(QLatin1String("AddUpdateSettings"), Qt::CaseInsensitive) == 0)
        return [this](QWidget* control) { AddUpdateSettings(control); };
    return TfmOptionsBase::FindMethod(name);
}

void TfmOptions::UpdateCurrencyCombo(QWidget* control)
{
    // UpdateInterface can call this again and again. Filling the combo anew would put back the
    // stored currency over an unsaved choice, and a second download would replace the thread
    // object, so the work is done once per dialog.
    if (mCurrencyUpdated)
        return;
    mCurrencyUpdated = true;
    mCurrencyControl = qobject_cast<QComboBox*>(control);
    FillCurrencyCombo();
    // Times count in days, so 1.0 is 24 hours: refreshed at 18:00, the list is still fresh at
    // 09:00 the next day (0.625) and is fetched again from 18:00 on. Without ComicPrefs no
    // download starts.
    if (!ComicPrefs || NowDateTime() - ComicPrefs->LastCurrenciesRefresh() < 1.0)
        return;
    mCurrencyThread = std::make_unique<TAsyncHTTPThread>(
        CurrencyListUrl(), nullptr, kCurrencyTimeOut, false, false, kCurrencyTries, this,
        [this](const QString& reply) { CurrencyListDonwloaded(reply); });
}

void TfmOptions::FillCurrencyCombo()
{
    if (!mCurrencyControl)
        return;
    TCurrencyList* list = dmGlobal ? dmGlobal->CurrencyList() : nullptr;
    const QSignalBlocker quiet(mCurrencyControl);
    mCurrencyControl->clear();
    if (list)
        for (int i = 0; i < list->Count(); ++i)
            mCurrencyControl->addItem(list->getItem(i)->mCurrencyCode);
    // The first currency is the fallback when the stored code is not in the list. The lookup goes
    // by code and not by index, since a refreshed list may hold the currencies in another order.
    mCurrencyControl->setCurrentIndex(mCurrencyControl->count() > 0 ? 0 : -1);
    if (list && ComicPrefs) {
        const int index = list->GetIndexByCode(ComicPrefs->LocalCurrency());
        if (index >= 0)
            mCurrencyControl->setCurrentIndex(index);
    }
}

void TfmOptions::CurrencyListDonwloaded(const QString& reply)
{
    TCurrencyList* list = dmGlobal ? dmGlobal->CurrencyList() : nullptr;
    TXmlDocument document;
    if (!list || !document.LoadFromString(reply))
        return;
    // Everything that can fail is checked before the old list is cleared, so a bad reply leaves
    // both the list and the refresh time as they were, and the next dialog tries again.
    const std::vector<TXmlElement> currencies = document.DocumentElement().ChildElements(QStringLiteral("currency"));
    if (currencies.empty())
        return;
    list->ClearAndFree();
    for (const TXmlElement& each : currencies) {
        const QString code = each.FirstChildElement(QStringLiteral("displayname")).Text();
        const QString symbol = each.FirstChildElement(QStringLiteral("symbol")).Text();
        // A currency without a symbol shows its code instead.
        list->AddByName(code, symbol.isEmpty() ? code : symbol);
    }
    if (ComicPrefs)
        ComicPrefs->SetLastCurrenciesRefresh(NowDateTime());
    FillCurrencyCombo();
}

void TfmOptions::SaveOptions()
{
    // Read before the base class writes the rows, to tell afterwards whether the currency changed.
    // Codes are compared because an index may point to another currency once the list was
    // refreshed.
    const QString before = ComicPrefs ? ComicPrefs->LocalCurrency() : QString();
    // The combo holds the currencies once a page was shown; without that it
    // would store no choice, which picks the first currency.
    if (!mCurrencyUpdated) {
        mCurrencyControl = qobject_cast<QComboBox*>(ControlOf(QStringLiteral("LocalCurrencyIdx")));
        FillCurrencyCombo();
    }
    TfmOptionsBase::SaveOptions();
    if (!ComicPrefs)
        return;
    if (TCurrencyList* list = dmGlobal ? dmGlobal->CurrencyList() : nullptr) {
        // Index 0, a negative index and one past the end all lead to the first currency: with 5
        // currencies, index 7 gives item 0. An empty list leaves the symbol unchanged.
        const int index = ComicPrefs->LocalCurrencyIdx();
        if (index > 0 && index < list->Count())
            dmGlobal->SetCurrencySymbol(list->getItem(index)->mCurrencySymbol);
        else if (list->Count() > 0)
            dmGlobal->SetCurrencySymbol(list->getItem(0)->mCurrencySymbol);
    }
    if (ComicPrefs->LocalCurrency() != before)
        if (TRootItem* root = CurrentRoot())
            root->SetCurrencyChanged(true);
}

void TfmOptions::AddUpdateSettings(QWidget*)
{
    if (AddUpdateSettingsOpener())
        AddUpdateSettingsOpener()(this);
}
