/*
 * Gives the shared sync dialog its comic parts: the comic export process, the two comic reports
 * and the page its link opens. OpenForm runs the dialog modally, and the base dialog calls the
 * overrides as it signs in and syncs. The reports get pointers to the process's own lists, so the
 * process must outlive them.
 */
#include "ui/sync/fSyncComicTessel.h"

#include "global/dGlobalBase.h"
#include "services/FileUtils.h"
#include "services/ServiceAddresses.h"
#include "sync/cComicTesselXmlProcess.h"
#include "ui/sync/fComicTesselSyncReport.h"
#include "ui/sync/fUploadComicCoversReport.h"

#include <QTimer>

TfmSyncComicTessel::TfmSyncComicTessel(QWidget* owner) : TfmSyncTessel(owner)
{
    setObjectName(QStringLiteral("fmSyncComicTessel"));
}

std::function<void(TfmSyncComicTessel&)>& TfmSyncComicTessel::OnOpened()
{
    static std::function<void(TfmSyncComicTessel&)> hook;
    return hook;
}

bool TfmSyncComicTessel::OpenForm(int, QWidget* owner, std::function<void()> beforeChanges)
{
    TfmSyncComicTessel form(owner);
    form.BeforeCollectionChanges = std::move(beforeChanges);
    return form.exec() == QDialog::Accepted;
}

void TfmSyncComicTessel::SignInShown()
{
    // The zero timer lets the base's sign-in callback return before the hook runs. The hook is
    // tested again then, since it may have been emptied in between.
    if (OnOpened())
        QTimer::singleShot(0, this, [this] {
            if (OnOpened())
                OnOpened()(*this);
        });
}

std::unique_ptr<TTesselExportProcess> TfmSyncComicTessel::CreateTesselExportProcess()
{
    return std::make_unique<TComicTesselExportProcess>(this);
}

bool TfmSyncComicTessel::ShowReport(TTesselExportProcess* process, bool up, bool& changed)
{
    if (!process)
        return false;
    return TfmComicTesselSyncReport::OpenForm(&process->InsertList(), &process->DeleteList(), &process->UpdateList(), up,
                                              changed, this);
}

bool TfmSyncComicTessel::ShowUploadReport(TTesselExportProcess* process)
{
    if (!process)
        return false;
    return TfmUploadComicCoversReport::OpenForm(&process->UploadList(), this);
}

void TfmSyncComicTessel::laTesselURLClick()
{
    TAccountCredentials* store = dmGlobal ? dmGlobal->AccountStore() : nullptr;
    const QString user = store ? store->GetUser() : QString();
    // For a signed-in user Ann the path becomes /ann/comics, as the whole address is lowercased;
    // with no user the account service opens instead.
    if (SignedIn() && !user.isEmpty())
        OpenDocument((ServiceBase(TServiceHost::CloudService) + QStringLiteral("/%1/comics").arg(user)).toLower());
    else
        OpenDocument(ServiceBase(TServiceHost::AccountService));
}
