#pragma once
// The global data module: the one process-wide object with what many windows
// and processes share that is not collection data (shared language table,
// HTTP client, XML document and XSLT processor, zip archiver, icons, cached
// pictures, the currency list, one process-wide lock) and the small services
// built on them: web links, the connection check and connection errors.
// Product answers (which form serves a field, how to submit, which sync
// process) are virtual so shared code never names product classes.
//
// The window layer installs the connection error box and the progress
// window; without them, as in tests, messages go to the log and processes
// run windowless. Information messages go through MessageDialogs.
#include "model/cData.h"
#include "services/cLangTable.h"
#include "storage/cThumbNails.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <mutex>

class TDataItem;
class TDataRefList;
class TLookupDataField;
class TLookupIconList;
class THttpClient;
class TXmlDocument;
class TXsltProcessor;
class TZipArchiver;
class TTemplate;
class TStyleSheetItem;
class TWebBrowserControl;

// --- Currency list ---
class TXmlElement;

class TCurrency {
public:
    QString CurrencyCode() const { return mCurrencyCode; }
    void SetCurrencyCode(const QString& value) { mCurrencyCode = value; }
    QString CurrencySymbol() const { return mCurrencySymbol; }
    void SetCurrencySymbol(const QString& value) { mCurrencySymbol = value; }

    // "code" and "symbol" children; an empty one is not written.
    void AddToXMLNode(TXmlElement& node) const;
    void LoadFromXMLNode(const TXmlElement& node);

    QString mCurrencyCode;
    QString mCurrencySymbol;
};

class TCurrencyList {
public:
    // Appends the ten built-in currencies.
    void Init();
    TCurrency* AddNew();
    void AddByName(const QString& code, const QString& symbol);
    void Clear() { ClearAndFree(); }
    void ClearAndFree() { mItems.clear(); }
    // First exact (case-sensitive) match; -1 when none.
    int GetIndexByCode(const QString& code) const;
    int GetIndexBySymbol(const QString& symbol) const;
    TCurrency* FindByCode(const QString& code) const;
    TCurrency* FindBySymbol(const QString& symbol) const;
    // Raises EListError for an index outside the list.
    TCurrency* getItem(int index) const;
    int GetCount() const { return static_cast<int>(mItems.size()); }
    int Count() const { return GetCount(); }

    // "currencylist.xml" in the user-files folder; empty without settings.
    static QString FileName();
    // Replaces the list from the file when it holds at least one currency;
    // a missing or unreadable file leaves the list as it is.
    void LoadCurrencyList();
    void LoadCurrencyListFrom(const QString& path);
    // Never raises; false when the file could not be written.
    bool SaveCurrencyList() const;
    bool SaveCurrencyListTo(const QString& path) const;

private:
    std::vector<std::unique_ptr<TCurrency>> mItems;
};

// --- Answers of other subsystems ---

// Edit-form classes for pick-list values, and pick-list form classes. The
// module only names them; the edit screens create the forms.
enum class TItemFormClass {
    TfmLookupItemBase, TfmSortLookupItem, TfmURLLookupItem, TfmPersonLookupItem, TfmImagePersonLookupItem,
    TfmLoanerLookupItem, TfmStorageDeviceLookupItem, TfmSeriesLookupItemComic, TfmCharacterLookupItem
};
enum class TItemSelectionFormClass { TfmPickItemSelection, TfmPickListSelectionAlmanex };

// What the cover upload needs of a cloud-sync process.
class TCloudSyncProcess {
public:
    using TCloudCoverUploadCallback = std::function<bool(TDataItem* item)>;
    virtual ~TCloudSyncProcess() = default;
    virtual void UploadItemCover(TDataItem* item, const TCloudCoverUploadCallback& upload) = 0;
    virtual bool UploadFrontCover(TDataItem* item) = 0;
    QStringList mErrorList;
};

// The online account store.
class TAccountCredentials {
public:
    virtual ~TAccountCredentials() = default;
    virtual QString GetUser() const = 0;
    virtual QString GetPass() const = 0;
    virtual bool SignIn() = 0;
    // The sign-in dialog over the form; true when the user is then signed in.
    virtual bool ShowSignInDialog(QObject* form) = 0;
};

// The item submission process of the online reference database.
class TSubmitProcess {
public:
    virtual ~TSubmitProcess() = default;
    virtual void SubmitItemList(TDataRefList* list, bool doCoverImages, QString& submitUrl,
                                QString& errorMessage) = 0;
};

// The program's dialogs as this module reaches them.
struct TGlobalDialogs {
    // Title, message, link text, link address.
    std::function<void(const QString&, const QString&, const QString&, const QString&)> showLinkMessage;
    std::function<bool(const QString& address)> openDocument;
};

class TdmGlobalBase : public QObject {
    Q_OBJECT
public:
    explicit TdmGlobalBase(QObject* owner);
    ~TdmGlobalBase() override;

    // --- Shared resources ---
    TLangTable siLangShared;
    THttpClient& ipwHTTP() const { return *mHttp; }
    TXmlDocument& xoDocument() const { return *mDocument; }
    TXsltProcessor& xsProcessor() const { return *mProcessor; }
    TZipArchiver& zipForgeArchiver() const { return *mZip; }
    const QList<QImage>& cxListIcons() const { return mListIcons; }
    const QList<QImage>& cxListIconsScaled() const { return mListIconsScaled; }
    const QList<QImage>& ilStatePng() const { return mStateIcons; }
    QSize ScaledIconSize() const { return mScaledIconSize; }
    // The process-wide lock (the thumbnail loader's job queue).
    std::recursive_mutex& Lock() { return mLock; }
    TCurrencyList* CurrencyList() const { return mCurrencyList.get(); }

    // --- Texts ---
    // Refreshes the process-wide texts of the shared table (LocalisedTexts),
    // then localises the open collection's field registry.
    virtual void UpdateStrings();
    void siLangSharedChangeLanguage() { UpdateStrings(); }

    // --- Product answers ---
    virtual std::unique_ptr<TCloudSyncProcess> CreateCloudSyncProcess(bool silent) = 0;
    virtual void CreateDefaultFolders();
    virtual TItemFormClass getLookupItemFormClass(const TLookupDataField* field) const;
    virtual TItemSelectionFormClass getLookupSelectionFromClass(const TLookupDataField* field) const;
    virtual void SubmitToAlmanex(TDataItem* item, QObject* form);
    virtual void SubmitListToAlmanex(TDataRefList* list, QObject* form);
    // The pick-list update process; none in this program.
    virtual QObject* CreateLookupItemUpdateList() { return nullptr; }

    // --- Icons and pictures ---
    void ScaleIcons();
    // The list icon to show in a column header: 0 ascending, 1 descending arrow.
    QImage SortArrow(bool ascending) const;
    // The on and off star pictures of a skin; loaded once per process.
    QPair<QImage, QImage> CachedRatingStars(bool skinDark);
    // PNG data of a collection status's icon; empty for csUndefined and for
    // a missing file.
    QByteArray GetCachedColStatusIcon(TCollectionStatus index);
    // The account store used by the cover upload (not owned; may be null).
    void SetAccountStore(TAccountCredentials* store) { mAccountStore = store; }
    TAccountCredentials* AccountStore() const { return mAccountStore; }
    // True only when a cover was uploaded; otherwise errorMessage says why.
    bool UploadCoverToTessel(TDataItem* item, QObject* form, QString& errorMessage);

    // --- Currencies ---
    TCurrency* InitCurrencies(const QString& code);
    void SetCurrencySymbol(const QString& symbol);
    void FreeCurrencies();

    // --- Web links and connection errors ---
    QString ManualTopicUrl(const QString& topic, const QString& context) const;
    void ShowHelpTopic(const QString& topic, const QString& context);
    QString SupportUrl() const;
    void GoToSupport();
    QString WhatsNewUrl() const;
    void GoToWhatsNew(const QString& version);
    QString ConnectionFaqURL() const;
    void ConnectionFaq();
    QString CheckConnectionUrl() const;
    // Runs the check as a cancellable request under a progress window owned
    // by the form; true when the service answered 200 with "Connection OK".
    bool CheckConnection(QString& returnString, QObject* ownerForm = nullptr);
    QString getSocketErrorString(int errorCode, int statusCode) const;
    static int GetStatusCode(const QString& statusLine);
    void ShowConnectionError(int errorCode, const QString& statusLine);
    // The same for a failed request of that client (its last status line).
    void ShowConnectionError(int errorCode, const THttpClient* client);
    void ShowHttpError(int errorCode, const QString& errorMessage);
    static void CancelHTTP(THttpClient* client);
    QString GetCovrPriceUrl() const;
    QString GetCovrPriceSignUpUrl() const;

    // --- Details pages: item XML through a template's XSL into HTML ---
    // Renders and shows the page; nothing at all without template or style
    // sheet, or with empty XML or a template without XSL file.
    void RenderXML(const QString& pXml, TWebBrowserControl* pWebBrowser, const TTemplate* pTemplate,
                   const TStyleSheetItem* pStyleSheet, QObject* pForm, int pPageWidth, int pPageHeight,
                   bool pAllowFindCover);
    // The page RenderXML shows before ShowHTML adapts it: the item document
    // enriched with the collection's template texts and field list, through
    // the XSL with its five parameters; the error page when the XML, the XSL
    // or the transformation fails. Empty when nothing is to be shown.
    QString RenderXMLToHTML(const QString& pXml, const TTemplate* pTemplate, const TStyleSheetItem* pStyleSheet,
                            int pPageWidth, int pPageHeight, bool pAllowFindCover);
    // Adapts the page (base folder, the user's font, local scripts inlined)
    // and shows it in the browser.
    void ShowHTML(TWebBrowserControl* pWebBrowser, const TTemplate* pTemplate, const QString& pHTML);
    // The adapted page ShowHTML shows; a script file that cannot be read
    // gives the error page.
    QString AdaptHTML(const TTemplate* pTemplate, const QString& pHTML);
    // The start of the page shown when rendering fails.
    static QString ErrorPageHead();

    // The application string of the open collection ("Comic").
    virtual QString AppStr() const;
    // The dialogs; the window layer sets them at start-up.
    static TGlobalDialogs& Dialogs();
    // Seconds the connection check waits (90).
    int CheckConnectionTimeOut() const { return mCheckTimeOut; }
    void SetCheckConnectionTimeOut(int seconds) { mCheckTimeOut = seconds; }

protected:
    void OpenAddress(const QString& address) const;
    void ShowInfo(const QString& text) const;
    QString Shared(const char* key) const;

private:
    void DataModuleCreate();
    void LoadListIcons();
    QImage LoadAssetPicture(const QString& relativePath) const;

    // Where pick-list values add their own icons (both lists).
    std::unique_ptr<TLookupIconList> mLookupIcons;
    std::unique_ptr<TLookupIconList> mLookupIconsScaled;
    std::unique_ptr<THttpClient> mHttp;
    std::unique_ptr<TXmlDocument> mDocument;
    std::unique_ptr<TXsltProcessor> mProcessor;
    std::unique_ptr<TZipArchiver> mZip;
    QList<QImage> mListIcons;
    QList<QImage> mListIconsScaled;
    QList<QImage> mStateIcons;
    QSize mScaledIconSize;
    std::array<QImage, 4> mStars;
    std::array<bool, 4> mStarsLoaded{};
    std::array<QByteArray, 7> mColStatusIcons;
    std::unique_ptr<TCurrencyList> mCurrencyList;
    TAccountCredentials* mAccountStore = nullptr;
    std::recursive_mutex mLock;
    int mCheckTimeOut = 90;
};

// The global data module; null before the main window creates it.
extern TdmGlobalBase* dmGlobal;

// The image services of items with the global module's cover upload; the
// thumbnails come from the storage layer. Installed on each opened
// collection's root.

class TGlobalImageServices : public TStorageImageServices {
public:
    bool UploadCover(TDataItem* item, QObject* form, QString& errorText) override;
};
void InstallGlobalImageServices(TRootItem& root);
