#include "global/dGlobalBase.h"

#include "services/BackgroundTransfer.h"

#include "model/cDataFields.h"
#include "model/cLookupItems.h"
#include "model/cRootItem.h"
#include "platform/http/HttpClient.h"
#include "platform/net/InternetConnection.h"
#include "platform/xml/XmlDocument.h"
#include "platform/xml/XsltProcessor.h"
#include "platform/zip/ZipArchiver.h"
#include "services/DpiUtils.h"
#include "services/FileUtils.h"
#include "services/FormatSettings.h"
#include "services/Logger.h"
#include "services/LocalisedTexts.h"
#include "services/MessageDialogs.h"
#include "services/ServiceAddresses.h"
#include "services/cVellorPrefs.h"
#include "services/dLocalisation.h"
#include "services/fProcess.h"
#include "model/cRootItem.h"
#include "storage/dBookBase.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QPainter>
#include <QPolygon>
#include <QSaveFile>
#include <QThread>
#include <atomic>
#include <thread>

TdmGlobalBase* dmGlobal = nullptr;

namespace {

// A picture list that pick-list values add their icons to, each picture
// brought to the list's icon size.
class TIconListSink : public TLookupIconList {
public:
    TIconListSink(QList<QImage>& icons, const QSize& size) : mIcons(icons), mSize(size) {}
    int AddPicture(const QString& path) override
    {
        const QImage picture(path);
        if (picture.isNull())
            return -1;
        mIcons.append(mSize.isValid() ? picture.scaled(mSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                      : picture);
        return static_cast<int>(mIcons.size()) - 1;
    }

private:
    QList<QImage>& mIcons;
    const QSize& mSize;
};
constexpr int kListIconCount = 25;
constexpr int kStateIconCount = 7;
constexpr int kIconSize = 16;

QImage DrawSortArrow(bool ascending)
{
    QImage image(kIconSize, kIconSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x60, 0x60, 0x60));
    QPolygon arrow;
    if (ascending)
        arrow << QPoint(4, 10) << QPoint(12, 10) << QPoint(8, 5);
    else
        arrow << QPoint(4, 6) << QPoint(12, 6) << QPoint(8, 11);
    painter.drawPolygon(arrow);
    return image;
}

QImage EmptyIcon()
{
    QImage image(kIconSize, kIconSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// The connection texts of the shared table; the other keys it holds are
// the localised texts' (LocalisedTexts).
const TLangDesignText kConnectionTexts[] = {
    {"strConnectionOK", "Your connection to the online services works."},
    {"strSockErr10050", "The network is down or cannot be reached."},
    {"strConnectionAborted", "The connection was aborted."},
    {"strSockErr10060", "The connection timed out or was refused by the server."},
    {"strHttp404", "The page was not found on the server (error 404)."},
    {"strHttp5xx", "The server could not handle the request. Please try again later."},
    {"strErrorConnection", "Connection Error"},
    {"strErrorConnectionMsg", "Could not connect to the online services. Please check your internet connection."},
    {"strErrorConnectionHelp", "Help with connection problems"},
    {"strCheckingConnection", "Checking the connection to the online services..."},
    {"strNoAccount", "Please sign in to your online account first."},
    {"strNoCloudSync", "The cloud service is not available."},
};

} // namespace

// --- TCurrency ---

void TCurrency::AddToXMLNode(TXmlElement& node) const
{
    for (const auto& [tag, text] : {std::pair{QStringLiteral("code"), mCurrencyCode},
                                    std::pair{QStringLiteral("symbol"), mCurrencySymbol}})
        if (!text.isEmpty())
            node.AppendChild(tag).AppendText(text);
}

void TCurrency::LoadFromXMLNode(const TXmlElement& node)
{
    mCurrencyCode = node.FirstChildElement(QStringLiteral("code")).Text();
    mCurrencySymbol = node.FirstChildElement(QStringLiteral("symbol")).Text();
}

// --- TCurrencyList ---

void TCurrencyList::Init()
{
    static const std::pair<const char*, const char*> kBuiltIn[] = {
        {"USD", "$"}, {"EUR", "\u20AC"}, {"GBP", "\u00A3"}, {"CAD", "$"}, {"AUD", "$"},
        {"NZD", "$"}, {"NOK", "kr"},     {"SEK", "kr"},     {"DKK", "kr"}, {"CHF", "Fr"}};
    for (const auto& [code, symbol] : kBuiltIn)
        AddByName(QString::fromUtf8(code), QString::fromUtf8(symbol));
}

TCurrency* TCurrencyList::AddNew()
{
    mItems.push_back(std::make_unique<TCurrency>());
    return mItems.back().get();
}

void TCurrencyList::AddByName(const QString& code, const QString& symbol)
{
    TCurrency* currency = AddNew();
    currency->mCurrencyCode = code;
    currency->mCurrencySymbol = symbol;
}

int TCurrencyList::GetIndexByCode(const QString& code) const
{
    for (size_t i = 0; i < mItems.size(); ++i)
        if (mItems[i]->mCurrencyCode == code)
            return static_cast<int>(i);
    return -1;
}

int TCurrencyList::GetIndexBySymbol(const QString& symbol) const
{
    for (size_t i = 0; i < mItems.size(); ++i)
        if (mItems[i]->mCurrencySymbol == symbol)
            return static_cast<int>(i);
    return -1;
}

TCurrency* TCurrencyList::FindByCode(const QString& code) const
{
    const int index = GetIndexByCode(code);
    return index < 0 ? nullptr : mItems[size_t(index)].get();
}

TCurrency* TCurrencyList::FindBySymbol(const QString& symbol) const
{
    const int index = GetIndexBySymbol(symbol);
    return index < 0 ? nullptr : mItems[size_t(index)].get();
}

TCurrency* TCurrencyList::getItem(int index) const
{
    if (index < 0 || index >= GetCount())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return mItems[size_t(index)].get();
}

QString TCurrencyList::FileName()
{
    if (!Prefs)
        return QString();
    return Prefs->UserFilesFolder() + QStringLiteral("currencylist.xml");
}

void TCurrencyList::LoadCurrencyList()
{
    const QString path = FileName();
    if (!path.isEmpty())
        LoadCurrencyListFrom(path);
}

void TCurrencyList::LoadCurrencyListFrom(const QString& path)
{
    if (!SafeFileExists(path))
        return;
    TXmlDocument document;
    if (!document.LoadFromFile(path) || document.DocumentElement().isNull())
        return;
    const std::vector<TXmlElement> entries = document.DocumentElement().ChildElements(QStringLiteral("currency"));
    if (entries.empty())
        return;
    ClearAndFree();
    for (const TXmlElement& entry : entries)
        AddNew()->LoadFromXMLNode(entry);
}

bool TCurrencyList::SaveCurrencyList() const
{
    const QString path = FileName();
    return !path.isEmpty() && SaveCurrencyListTo(path);
}

bool TCurrencyList::SaveCurrencyListTo(const QString& path) const
{
    TXmlDocument document;
    TXmlElement root = document.CreateDocumentElement(QStringLiteral("currencylist"));
    for (const auto& currency : mItems) {
        TXmlElement node = root.AppendChild(QStringLiteral("currency"));
        currency->AddToXMLNode(node);
    }
    // Written beside the old file and renamed over it: a failed save keeps the old list.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = document.ToBytes(true);
    return file.write(bytes) == bytes.size() && file.commit();
}

// --- TdmGlobalBase ---

TGlobalDialogs& TdmGlobalBase::Dialogs()
{
    static TGlobalDialogs dialogs;
    return dialogs;
}

TdmGlobalBase::TdmGlobalBase(QObject* owner)
    : QObject(owner)
{
    setObjectName(QStringLiteral("dmGlobal"));
    AddDesignTexts(siLangShared, kConnectionTexts);
    InitSharedTable(siLangShared);
    siLangShared.AddChangeLanguageHandler([this] { siLangSharedChangeLanguage(); });
    SetSharedLanguageTable(&siLangShared);
    // The designed components, then the create event (texts first).
    mZip = std::make_unique<TZipArchiver>();
    LoadListIcons();
    DataModuleCreate();

    // Stylesheets pull in pieces of the templates and the program's own
    // data only, never other files of the user.
    SetStylesheetReadableFolders([] {
        QStringList folders{GetExeFolder()};
        if (Prefs && !Prefs->UserTemplatesFolder().isEmpty())
            folders << Prefs->UserTemplatesFolder();
        return folders;
    });
    mDocument = std::make_unique<TXmlDocument>();
    mProcessor = std::make_unique<TXsltProcessor>();
    mProcessor->SetSourceDocument(mDocument.get());

    mHttp = std::make_unique<THttpClient>();
    mHttp->SetContentType(QStringLiteral("application/x-www-form-urlencoded"));
    mHttp->SetReuseSslSession(true);
    mHttp->SetTimeOut(90);
    if (Prefs) {
        const TProxySettings& proxy = Prefs->Proxy();
        mHttp->SetProxy({proxy.mServer, proxy.mPort, proxy.mUserID, proxy.mPassword});
    }

    mScaledIconSize = QSize(ScaleByDPI(kIconSize), ScaleByDPI(kIconSize));
    ScaleIcons();
    static const QSize iconSize(kIconSize, kIconSize);
    mLookupIcons = std::make_unique<TIconListSink>(mListIcons, iconSize);
    mLookupIconsScaled = std::make_unique<TIconListSink>(mListIconsScaled, mScaledIconSize);
    SetLookupIconLists(mLookupIcons.get(), mLookupIconsScaled.get());
    // The program's own format settings, from the user's locale (filled on first use).
    AppFormatSettings();
}

TdmGlobalBase::~TdmGlobalBase()
{
    SetLookupIconLists(nullptr, nullptr);
    if (SharedLanguageTable() == &siLangShared)
        SetSharedLanguageTable(nullptr);
    if (dmGlobal == this)
        dmGlobal = nullptr;
}

void TdmGlobalBase::DataModuleCreate()
{
    UpdateStrings();
}

QString TdmGlobalBase::Shared(const char* key) const
{
    return siLangShared.GetText(QString::fromLatin1(key));
}

void TdmGlobalBase::UpdateStrings()
{
    UpdateGlobalBaseTexts(siLangShared);
    LocalizeCurrentFieldRegistry();
}

void TdmGlobalBase::CreateDefaultFolders()
{
    if (!Prefs)
        return;
    for (const QString& folder : {Prefs->BackupFolder(), Prefs->ThumbnailBaseFolder()})
        if (!folder.isEmpty() && !SafeDirectoryExists(folder))
            QDir().mkpath(folder);
}

TItemFormClass TdmGlobalBase::getLookupItemFormClass(const TLookupDataField* field) const
{
    // The first matching class decides: a subclass must come before its base.
    if (dynamic_cast<const TImagePersonLookupDataField*>(field))
        return TItemFormClass::TfmImagePersonLookupItem;
    if (dynamic_cast<const TImageCreditDataField*>(field))
        return TItemFormClass::TfmImagePersonLookupItem;
    if (dynamic_cast<const TLoanerLookupDataField*>(field))
        return TItemFormClass::TfmLoanerLookupItem;
    if (dynamic_cast<const TPersonLookupDataField*>(field))
        return TItemFormClass::TfmPersonLookupItem;
    if (dynamic_cast<const TURLLookupDataField*>(field))
        return TItemFormClass::TfmURLLookupItem;
    if (dynamic_cast<const TStorageDeviceDataField*>(field))
        return TItemFormClass::TfmStorageDeviceLookupItem;
    if (dynamic_cast<const TSortLookupDataField*>(field))
        return TItemFormClass::TfmSortLookupItem;
    return TItemFormClass::TfmLookupItemBase;
}

TItemSelectionFormClass TdmGlobalBase::getLookupSelectionFromClass(const TLookupDataField* field) const
{
    // Credit roles of the online database search it from their pick list.
    const auto* credit = dynamic_cast<const TAlmanexCreditDataField*>(field);
    if (credit && !credit->SearchURL().isEmpty())
        return TItemSelectionFormClass::TfmPickListSelectionAlmanex;
    return TItemSelectionFormClass::TfmPickItemSelection;
}

void TdmGlobalBase::SubmitToAlmanex(TDataItem*, QObject*)
{
}

void TdmGlobalBase::SubmitListToAlmanex(TDataRefList*, QObject*)
{
}

// --- Icons and pictures ---

void TdmGlobalBase::LoadListIcons()
{
    mListIcons.clear();
    mListIcons << DrawSortArrow(true) << DrawSortArrow(false);
    for (int i = 2; i < kListIconCount; ++i) {
        const QImage file = LoadAssetPicture(QStringLiteral("Assets/Icons/list_%1.png").arg(i));
        mListIcons << (file.isNull() ? EmptyIcon() : file);
    }
    mStateIcons.clear();
    for (int i = 0; i < kStateIconCount; ++i) {
        const QImage file = LoadAssetPicture(QStringLiteral("Assets/Icons/state_%1.png").arg(i));
        mStateIcons << (file.isNull() ? EmptyIcon() : file);
    }
}

QImage TdmGlobalBase::LoadAssetPicture(const QString& relativePath) const
{
    const QString path = GetExeFolder() + relativePath;
    if (!SafeFileExists(path))
        return QImage();
    return QImage(path);
}

void TdmGlobalBase::ScaleIcons()
{
    for (const QImage& icon : mListIcons)
        mListIconsScaled.append(icon.scaled(mScaledIconSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

QImage TdmGlobalBase::SortArrow(bool ascending) const
{
    return mListIcons.value(ascending ? 0 : 1);
}

QPair<QImage, QImage> TdmGlobalBase::CachedRatingStars(bool skinDark)
{
    static const char* const kStarFiles[] = {"Assets/Icons/star-ON-DARKskin.png", "Assets/Icons/star-OFF-DARKskin.png",
                                             "Assets/Icons/star-ON-LIGHTskin.png",
                                             "Assets/Icons/star-OFF-LIGHTskin.png"};
    const int dpi = GetCurrentDPI();
    for (size_t i = 0; i < mStars.size(); ++i) {
        if (mStarsLoaded[i])
            continue;
        QImage picture = LoadAssetPicture(QString::fromLatin1(kStarFiles[i]));
        if (!picture.isNull() && dpi != kDesignDPI)
            picture = picture.scaled(ScaleByDPI(picture.width(), dpi), ScaleByDPI(picture.height(), dpi),
                                     Qt::KeepAspectRatio, Qt::SmoothTransformation);
        mStars[i] = picture;
        mStarsLoaded[i] = true;
    }
    return skinDark ? qMakePair(mStars[0], mStars[1]) : qMakePair(mStars[2], mStars[3]);
}

QByteArray TdmGlobalBase::GetCachedColStatusIcon(TCollectionStatus index)
{
    if (index == csUndefined || index > csSold)
        return QByteArray();
    QByteArray& slot = mColStatusIcons[size_t(index)];
    if (!slot.isEmpty())
        return slot;
    QImage picture = LoadAssetPicture(QStringLiteral("Assets/ic_%1_24.png").arg(int(index)));
    if (picture.isNull())
        return QByteArray();
    const int dpi = GetCurrentDPI();
    if (dpi != kDesignDPI)
        picture = picture.scaled(ScaleByDPI(picture.width(), dpi), ScaleByDPI(picture.height(), dpi),
                                 Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QBuffer buffer(&slot);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return slot;
}

bool TdmGlobalBase::UploadCoverToTessel(TDataItem* item, QObject* form, QString& errorMessage)
{
    if (!item)
        return false;
    TAccountCredentials* store = mAccountStore;
    const auto hasAccount = [store] { return store && !store->GetUser().isEmpty() && !store->GetPass().isEmpty(); };
    bool signedIn = hasAccount() && store->SignIn();
    if (!signedIn && store)
        signedIn = store->ShowSignInDialog(form);
    // Without an account or a sync process nothing is uploaded: say so
    // rather than report a success.
    if (!signedIn || !hasAccount()) {
        errorMessage = Shared("strNoAccount");
        return false;
    }
    std::unique_ptr<TCloudSyncProcess> process = CreateCloudSyncProcess(true);
    if (!process) {
        errorMessage = Shared("strNoCloudSync");
        return false;
    }
    TCloudSyncProcess* raw = process.get();
    process->UploadItemCover(item, [raw](TDataItem* toUpload) { return raw->UploadFrontCover(toUpload); });
    if (!process->mErrorList.isEmpty()) {
        errorMessage = process->mErrorList.first();
        return false;
    }
    return true;
}

// --- Currencies ---

TCurrency* TdmGlobalBase::InitCurrencies(const QString& code)
{
    mCurrencyList = std::make_unique<TCurrencyList>();
    mCurrencyList->Init();
    mCurrencyList->LoadCurrencyList();
    if (mCurrencyList->GetCount() == 0)
        return nullptr;
    TCurrency* currency = mCurrencyList->FindByCode(code);
    if (!currency)
        currency = mCurrencyList->FindByCode(QStringLiteral("USD"));
    if (currency)
        SetCurrencySymbol(currency->mCurrencySymbol);
    return currency;
}

void TdmGlobalBase::SetCurrencySymbol(const QString& symbol)
{
    // The program's format settings are also the run time's: one record.
    AppFormatSettings().currencyString = symbol;
}

void TdmGlobalBase::FreeCurrencies()
{
    if (!mCurrencyList)
        return;
    mCurrencyList->SaveCurrencyList();
    mCurrencyList.reset();
}

// --- Web links ---

QString TdmGlobalBase::AppStr() const
{
    TRootItem* root = CurrentRoot();
    return root ? root->GetAppStr() : QStringLiteral("Comic");
}

void TdmGlobalBase::OpenAddress(const QString& address) const
{
    if (Dialogs().openDocument)
        Dialogs().openDocument(address);
    else
        OpenDocument(address);
}

void TdmGlobalBase::ShowInfo(const QString& text) const
{
    ShowInfoMessage(text);
}

QString TdmGlobalBase::ManualTopicUrl(const QString& topic, const QString& context) const
{
    const QString base = ServiceBase(TServiceHost::Manual);
    if (topic.isEmpty())
        return base;
    if (!context.isEmpty())
        return QStringLiteral("%1/topic/%2#%3").arg(base, topic, context);
    return QStringLiteral("%1/topic/%2").arg(base, topic);
}

void TdmGlobalBase::ShowHelpTopic(const QString& topic, const QString& context)
{
    OpenAddress(ManualTopicUrl(topic, context));
}

QString TdmGlobalBase::SupportUrl() const
{
    return ServiceBase(TServiceHost::MakerSite) + QLatin1Char('/') + AppStr().toLower()
        + QStringLiteral("/support.php");
}

void TdmGlobalBase::GoToSupport()
{
    OpenAddress(SupportUrl());
}

QString TdmGlobalBase::WhatsNewUrl() const
{
    return ServiceBase(TServiceHost::MakerSite) + QStringLiteral("/inkvault/whatsnew.php");
}

void TdmGlobalBase::GoToWhatsNew(const QString&)
{
    OpenAddress(WhatsNewUrl());
}

QString TdmGlobalBase::ConnectionFaqURL() const
{
    return ManualTopicUrl(QStringLiteral("connection-problems"), QString()) + QStringLiteral("?app=")
        + AppStr().toLower();
}

void TdmGlobalBase::ConnectionFaq()
{
    OpenAddress(ConnectionFaqURL());
}

QString TdmGlobalBase::CheckConnectionUrl() const
{
    return ServiceBase(TServiceHost::XmlService) + QStringLiteral("/checkconnection.php");
}

QString TdmGlobalBase::GetCovrPriceUrl() const
{
    return ServiceBase(TServiceHost::PriceService);
}

QString TdmGlobalBase::GetCovrPriceSignUpUrl() const
{
    return ServiceBase(TServiceHost::PriceService) + QStringLiteral("/signup?partner=inkvault");
}

// --- Connection check and errors ---

bool TdmGlobalBase::CheckConnection(QString& returnString, QObject* ownerForm)
{
    bool result = false;
    int errorCode = 0;
    QString statusLine;
    bool cancelled = false;
    TInternetConnection connection;
    connection.Init();
    if (connection.IsConnected()) {
        returnString.clear();
        CancelHTTP(mHttp.get());
        // The request runs on its own client in a worker while the window
        // stays responsive and the user can cancel it.
        THttpClient client;
        client.SetTimeOut(mCheckTimeOut);
        client.SetProxy(mHttp->Proxy());
        TProcess process(ownerForm);
        process.SetMaxValue(qMax(1, mCheckTimeOut) * 10);
        {
            TProcessRun run(process);
            process.SetMessage(Shared("strCheckingConnection"));
            QElapsedTimer elapsed;
            elapsed.start();
            const QString url = CheckConnectionUrl();
            const THttpResponse response = RunTransferInBackground(
                client, [&url](THttpClient& worker) { return worker.Get(url); }, &process,
                [&process, &elapsed] {
                    process.UpdateProgressBar(int(qMin<qint64>(elapsed.elapsed() / 100, process.MaxValue())));
                });
            cancelled = process.Cancelled();
            statusLine = response.mStatusLine;
            if (response.mErrorCode != HttpError::kNone) {
                errorCode = response.mErrorCode;
                returnString = response.mErrorMessage;
            }
            if (GetStatusCode(statusLine) == 200 && response.BodyText().contains(QLatin1String("Connection OK"))) {
                returnString = Shared("strConnectionOK");
                result = true;
            }
        }
    }
    // The user who cancelled knows why there is no answer.
    if (!result && !cancelled)
        ShowConnectionError(errorCode, statusLine);
    connection.Exit();
    return result;
}

QString TdmGlobalBase::getSocketErrorString(int errorCode, int statusCode) const
{
    if (errorCode == 10050 || errorCode == 10051)
        return Shared("strSockErr10050");
    if (errorCode == 10053)
        return Shared("strConnectionAborted");
    if (errorCode == 10060 || errorCode == 10061)
        return Shared("strSockErr10060");
    if (statusCode == 404)
        return Shared("strHttp404");
    if ((statusCode >= 500 && statusCode <= 505) || statusCode == 507 || statusCode == 509)
        return Shared("strHttp5xx");
    return QString();
}

int TdmGlobalBase::GetStatusCode(const QString& statusLine)
{
    return StatusCodeFromLine(statusLine);
}

void TdmGlobalBase::ShowConnectionError(int errorCode, const QString& statusLine)
{
    QString text;
    if (errorCode > 0)
        text = getSocketErrorString(errorCode, GetStatusCode(statusLine));
    ShowHttpError(errorCode, text);
}

void TdmGlobalBase::ShowConnectionError(int errorCode, const THttpClient* client)
{
    ShowConnectionError(errorCode, client ? client->StatusLine() : QString());
}

void TdmGlobalBase::ShowHttpError(int errorCode, const QString& errorMessage)
{
    if (errorCode == 301)
        return;
    const QString message = errorMessage.isEmpty() ? Shared("strErrorConnectionMsg") : errorMessage;
    const QString title = Shared("strErrorConnection");
    if (Dialogs().showLinkMessage)
        Dialogs().showLinkMessage(title, message, Shared("strErrorConnectionHelp"), ConnectionFaqURL());
    else
        LogMessage(title + QStringLiteral(": ") + message, false, kLogError, CurrentLogLevel());
}

void TdmGlobalBase::CancelHTTP(THttpClient* client)
{
    if (client)
        client->Interrupt();
}

// --- Image services of items ---

bool TGlobalImageServices::UploadCover(TDataItem* item, QObject* form, QString& errorText)
{
    if (!dmGlobal)
        return TStorageImageServices::UploadCover(item, form, errorText);
    return dmGlobal->UploadCoverToTessel(item, form, errorText);
}

void InstallGlobalImageServices(TRootItem& root)
{
    root.SetImageServices(std::make_unique<TGlobalImageServices>());
}
