#include "global/dGlobal.h"

#include "model/cDataFields.h"
#include "services/FileUtils.h"
#include "services/LocalisedTexts.h"
#include "services/Logger.h"
#include "services/cAsyncHTTPThread.h"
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

} // namespace

TdmGlobal::TdmGlobal(QObject* owner)
    : TdmGlobalBase(owner)
{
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
    // A download still running is stopped before the module goes.
    for (TAsyncHTTPThread* thread : findChildren<TAsyncHTTPThread*>(Qt::FindDirectChildrenOnly))
        delete thread;
    mCustomLabelThread = nullptr;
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

void TdmGlobal::UpdateStrings()
{
    // Comic, grade, key-comic, label-type and page-quality names, then the base's.
    UpdateComicTexts(siLangShared);
    TdmGlobalBase::UpdateStrings();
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

void TdmGlobal::SubmitToAlmanex(TDataItem* item, QObject* form)
{
    if (!item)
        return;
    TDataRefList list(nullptr, nullptr);
    list.Add(item);
    SubmitListToAlmanex(&list, form);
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
