#pragma once
// A comic main window whose dialogs are answered by the test: each records
// what it was handed and answers as told.
#include "model/cLoans.h"
#include "services/ImportSettings.h"
#include "services/MessageDialogs.h"
#include "ui/main/MainWindowFixtures.h"

#include <functional>

namespace ik::test {

class TRestWindow : public TfmMain {
public:
    using TfmMain::AskCheckBoxMessage;
    using TfmMain::GetCurrentCollectionItem;
    using TfmMain::GetSelectedItems;
    using TfmMain::SetCollectionStatusFilter;
    using TfmMain::DoRefresh;
    using TfmMain::CheckDemoDatabase;
    using TfmMain::ShowSyncHint;

    // The loan dialog: edits the loan and answers.
    std::function<bool(TLoanInfo*, int, bool)> loanForm;
    int loanManagerCalls = 0;
    // Each export, print or import dialog: its name and the selection's
    // size (-1: no selection handed over).
    QStringList dialogs;
    std::vector<int> selectionSizes;
    QString printer = QStringLiteral("Office");
    // The text import: the file to merge; empty cancels.
    QString importFile;
    // The check-box message: its answer and the box's state.
    int checkBoxAnswer = mrCancel;
    bool checkBoxTicked = false;
    int checkBoxCalls = 0;
    int cloudSyncCalls = 0;
    bool signedIn = true;
    bool demo = false;
    // The addresses handed to the desktop.
    QStringList opened;
    // The pictures handed to the print preview.
    QList<QImage> previews;

protected:
    void OpenUrl(const QString& address) override { opened << address; }
    bool OpenLoanForm(TLoanInfo* loan, int mode, bool returning) override
    {
        return loanForm && loanForm(loan, mode, returning);
    }
    bool OpenLoanManager(bool) override
    {
        ++loanManagerCalls;
        return true;
    }
    bool OpenExportDialog(const QString& kind, TDataRefList* selection) override
    {
        dialogs << kind;
        selectionSizes.push_back(selection ? selection->Count() : -1);
        return true;
    }
    bool OpenPrintDialog(TDataRefList* selection) override { return OpenExportDialog(QStringLiteral("Print"), selection); }
    QString DefaultPrinterName() const override { return printer; }
    bool RunPrintPreview(const QImage& chart) override
    {
        previews << chart;
        return true;
    }
    bool OpenTextImport(TImportSettings& settings) override
    {
        settings.mFileName = importFile;
        settings.mDelimiter = QStringLiteral(";");
        dialogs << QStringLiteral("Import from Text");
        return !importFile.isEmpty();
    }
    int AskCheckBoxMessage(const QString&, const QString&, const QString&, int, bool& checked,
                           const QString&) override
    {
        ++checkBoxCalls;
        checked = checkBoxTicked;
        return checkBoxAnswer;
    }
    bool IsSignedIn() const override { return signedIn; }
    bool OpenCloudSync() override
    {
        ++cloudSyncCalls;
        return true;
    }
    bool IsDemoDatabase() const override { return demo; }
};

// Collects the information messages shown while it lives.
class TMessageCapture {
public:
    TMessageCapture()
    {
        SetInfoMessageHandler([this](const QString& text) { messages << text; });
        SetYesNoHandler([this](const QString& text) {
            questions << text;
            return answer;
        });
    }
    ~TMessageCapture()
    {
        SetInfoMessageHandler(nullptr);
        SetYesNoHandler(nullptr);
    }
    QStringList messages;
    QStringList questions;
    int answer = mrNo;
};

using TRestComicWindow = TComicWindowOf<TRestWindow>;

// Selects the comics in the list view, the first the current one.
inline void SelectComics(TRestComicWindow& window, const std::vector<TDataItem*>& comics)
{
    std::vector<int> ids;
    for (TDataItem* comic : comics)
        ids.push_back(comic->Id());
    window->Views()->SelectItemByIds(ids, -1, ids.empty() ? -1 : ids.front());
    QCoreApplication::processEvents();
}

} // namespace ik::test
