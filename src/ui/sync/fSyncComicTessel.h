#pragma once
// The comic form of the older sync's dialog: the comic process and the
// comic reports; the main window opens it.
#include "ui/sync/fSyncTessel.h"

#include <functional>

class TfmSyncComicTessel : public TfmSyncTessel {
    Q_OBJECT
public:
    explicit TfmSyncComicTessel(QWidget* owner);

    // Shows the dialog modally over the owner; true when it closed with OK.
    // The list type is not used. beforeChanges runs once just before a
    // download changes the collection.
    static bool OpenForm(int listType, QWidget* owner, std::function<void()> beforeChanges = {});
    // Called with the dialog shown and its sign-in done (tests drive it from here).
    static std::function<void(TfmSyncComicTessel&)>& OnOpened();

    std::unique_ptr<TTesselExportProcess> CreateTesselExportProcess() override;
    bool ShowReport(TTesselExportProcess* process, bool up, bool& changed) override;
    bool ShowUploadReport(TTesselExportProcess* process) override;

protected:
    void laTesselURLClick() override;
    void SignInShown() override;
};
