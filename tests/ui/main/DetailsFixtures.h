/*
 * Lets tests drive the real main window's details page while actions that would leave it end up as
 * entries in lists or counters. TShownDetailsWindow registers the filter and field list managers,
 * creates a TDetailsWindow and runs the event loop until its layout and first page are done, so a
 * test can start checking at once. SetField and AddSampleComic fill a root with a comic to show,
 * which the test then makes the window's current item. The two event helpers do all the waiting,
 * since layout and page building happen while events are processed.
 */
#pragma once
// A comic window whose later parts are recorded instead of run (image
// viewers, the add screen, the quick search, the desktop), over the managers
// the program keeps for its run, and a comic with the fields the details
// page shows.
#include "comic/ComicFieldIDs.h"
#include "comic/cComic.h"
#include "comic/cComicRoot.h"
#include "model/cPersonLookups.h"
#include "comic/cComicSection.h"
#include "filters/cFieldListManager.h"
#include "filters/cFilterManager.h"
#include "model/cDataFields.h"
#include "model/cRootItem.h"
#include "services/cComicPrefs.h"
#include "storage/cBookItemMetaInfo.h"
#include "storage/cSection.h"
#include "support/TestEnvironment.h"
#include "ui/common/cSizePanel.h"
#include "ui/main/cDetailsBrowser.h"
#include "ui/main/fMain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <functional>

namespace ik::test {

// Keeps processing for the whole time even when the queue is empty; the short sleep stops it from
// using a full processor core. Use it to let late events arrive when there is no condition to wait
// for.
inline void RunEventsFor(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
}

// Tests the condition before processing anything, so one that already holds returns at once. It is
// evaluated again at the end, so success in the last round still counts after the time has run
// out; done must therefore bear repeated calls.
inline bool RunEventsUntil(const std::function<bool()>& done, int timeOutMs = 30000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < timeOutMs) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return done();
}

// The program's default templates, copied beside the program by the build.
inline QString DefaultTemplatesFolder()
{
    return BuildDir() + QStringLiteral("/Templates/");
}

class TDetailsWindow : public TfmMain {
public:
    // What the window takes as the selected item; null means none. This class never frees it, so
    // the item must outlive its use here.
    TDataItem* current = nullptr;
    // Read when the browser is created, so set it before the window is shown. While false, the
    // window gets a null browser.
    bool realBrowser = false;
    int listCount = 1;
    QStringList opened;
    QStringList popups;
    QStringList fullSize;
    QStringList dropped;
    QStringList scanned;
    QStringList addScreens;
    QStringList scannerErrors;
    QStringList scannerInfos;
    bool autoActivateAnswer = false;
    int ratings = 0;
    int coverSearches = 0;
    int beeps = 0;

    using TfmMain::NormalizeBarcode;
    using TfmMainBase::ScannerKey;
    using TfmMainBase::TimedUpdateInfoPanel;

protected:
    TDataItem* GetCurrentItem() const override { return current; }
    int ListItemCount() const override { return listCount; }
    TDetailsBrowser* CreateDetailsBrowser(QWidget* parent) override
    {
        return realBrowser ? TfmMain::CreateDetailsBrowser(parent) : nullptr;
    }
    // Reports success although nothing is opened, so the caller carries on as after a real
    // opening.
    bool OpenDetailsDocument(const QString& target) override
    {
        opened << target;
        return true;
    }
    void ShowImagesPopup(TDataItem*, const QString& file) override { popups << file; }
    // File and caption share one entry: "a.jpg" with "Cover" is stored as "a.jpg|Cover".
    void ShowFullSizeImage(const QString& file, const QString& caption) override { fullSize << file + "|" + caption; }
    void EditRating(TDataItem*) override { ++ratings; }
    void SearchCoverOnline(TDataItem*) override { ++coverSearches; }
    void DropFrontCover(const QString& file, const QPoint&, bool) override { dropped << file; }
    void SearchScannedBarcode(const QString& barcode) override { scanned << barcode; }
    // One entry per call, whatever the number of barcodes: "1" and "2" together give "1,2", so the
    // list size tells how often the screen was asked for.
    void OpenAddScreen(const QStringList& barcodes) override { addScreens << barcodes.join(","); }
    void Beep() override { ++beeps; }
    void ShowScannerError(const QString& text) override { scannerErrors << text; }
    void ShowScannerInfo(const QString& text) override { scannerInfos << text; }
    // The question is stored among the scanner infos, so a test counting those must include it.
    // The answer is no unless the test sets it beforehand.
    bool AskAutoActivateScanner(const QString& text) override
    {
        scannerInfos << text;
        return autoActivateAnswer;
    }
};

// The window shown and laid out, its first page built; closed without questions.
class TShownDetailsWindow {
public:
    explicit TShownDetailsWindow(bool realBrowser = false)
    {
        // The managers are registered before the window exists, so that it can find them from its
        // construction on.
        SetFilterManager(&mFilters);
        SetFieldListManager(&mFieldLists);
        mForm = std::make_unique<TDetailsWindow>();
        mForm->realBrowser = realBrowser;
        mForm->resize(1000, 700);
        mForm->show();
        // The result is not checked: a layout that takes longer than 10 seconds does not fail here
        // but shows up in the test's own checks.
        RunEventsUntil([this] { return mForm->LayoutInitializeCount() > 0; }, 10000);
        // An earlier test of the process may have stored a collapsed panel.
        if (mForm->pnInfo->HotSpotClosed()) {
            mForm->pnInfo->RestoreHotSpot();
            mForm->UpdateInfoPanel();
        }
        RunEventsUntil([this] { return mForm->DetailsPageBuildCount() > 0; }, 3000);
        // A refresh asked for again during the start comes later.
        RunEventsFor(600);
    }
    // Goes in the reverse order of the constructor. The window is destroyed while both managers
    // are still registered, and they are unregistered before the members holding them go away.
    ~TShownDetailsWindow()
    {
        mForm->SetUnattendedClose(true);
        mForm->close();
        mForm.reset();
        SetFieldListManager(nullptr);
        SetFilterManager(nullptr);
    }
    TDetailsWindow& operator*() const { return *mForm; }
    TDetailsWindow* operator->() const { return mForm.get(); }

private:
    TFilterManager mFilters;
    TFieldListManager mFieldLists;
    std::unique_ptr<TDetailsWindow> mForm;
};

// An ID the root has no field for is skipped silently, so a wrong ID shows only as a missing
// value.
inline void SetField(TRootItem& root, TDataItem& item, int fieldId, const QString& text)
{
    if (TDataField* field = root.MetaInfo()->FieldList().getField(fieldId))
        item.setValueFromStringForField(field, text);
}

// A comic of the open collection with the fields the page shows.
inline TComic* AddSampleComic(TRootItem& root, const QString& barcode = QStringLiteral("76194134189801211"))
{
    auto* comic = static_cast<TComic*>(root.ItemList()->AddNew());
    SetField(root, *comic, BookFieldID::dfSeries, QStringLiteral("Harbor Lights"));
    SetField(root, *comic, BookFieldID::dfTitle, QStringLiteral("The Long Tide"));
    SetField(root, *comic, BookFieldID::dfIssueNr, QStringLiteral("12"));
    SetField(root, *comic, BookFieldID::dfPublisher, QStringLiteral("Gullwing Press"));
    SetField(root, *comic, BookFieldID::dfCoverPrice, QStringLiteral("3.99"));
    SetField(root, *comic, BookFieldID::dfCurrentPrice, QStringLiteral("6.00"));
    SetField(root, *comic, BookFieldID::dfPlot, QStringLiteral("The harbor town faces the storm."));
    // Holds only if the root really is a TComicRoot; the cast does not check it.
    auto& comics = static_cast<TComicRoot&>(root);
    // Credits are lookup items, not text, so the name is first turned into an entry of the credit
    // list. Taking a TDataItem lets it serve the comic and its section alike.
    const auto credit = [&](TDataItem& item, int role, const QString& person) {
        item.setValueAsLookupItem(root.MetaInfo()->FieldList().getField(role),
                                  comics.CreditList()->GetLookupItemByName(person), nullptr, caAdd);
    };
    credit(*comic, ComicFieldID::dfWriter, QStringLiteral("Creator One"));
    credit(*comic, ComicFieldID::dfPenciler, QStringLiteral("Creator Two"));
    comic->SetISBN(barcode);
    auto* story = static_cast<TComicSection*>(comic->SectionList()->AddNew());
    story->SetTitle(QStringLiteral("Lighthouse Keepers"));
    // The story's writer differs from the comic's, so a test can tell which of the two a shown
    // name came from.
    credit(*story, ComicFieldID::dfWriter, QStringLiteral("Creator Three"));
    return comic;
}

} // namespace ik::test
