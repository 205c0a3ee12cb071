/*
 * Runs the screen that looks up entries in an online database and adds them to the collection, or
 * links one of them to an existing item. The static openers run it as a modal dialog, and its
 * first show restores settings, loads kept results and starts waiting work. A search goes from the
 * criteria to a worker thread, whose callbacks bring back a filled search that takes the place of
 * the one it started from. The current status steers the buttons and tells what follows a finished
 * search, such as the next scanned barcode. mCurrentSearch and the result rows refer to objects in
 * the search lists, so both have to be let go before a search is removed.
 */
#include "ui/add/fAddFromAlmanexBase.h"
#include "ui/online/fKVXScannerQR.h"

#include "online/cKVXBarcodeMeta.h"
#include "global/dGlobalBase.h"
#include "online/cKVXXML.h"
#include "online/cSearchKVXAlmanexThread.h"
#include "platform/input/AppInput.h"
#include "services/Logger.h"
#include "services/MessageDialogs.h"
#include "services/ScannerFacade.h"
#include "platform/registry/Registry.h"
#include "services/cVellorPrefs.h"
#include "ui/add/AddScreenTexts.h"
#include "ui/add/cBarcodeThread.h"
#include "ui/common/cAppSkins.h"
#include "ui/common/cFormPlacement.h"
#include "ui/common/fCheckBoxMsg.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTabBar>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWebSocket>

namespace {
// The current log level is read anew for each message, so a changed level counts from the next one
// on.
void Trace(const QString& text, TQZLogLevel level = kLogTrace)
{
    LogMessage(text, false, level, CurrentLogLevel());
}
} // namespace

// Sets up names, timers and widgets only. Colours, stored settings and results wait for showEvent,
// which runs when the screen is first shown.
TfmAddFromAlmanexBase::TfmAddFromAlmanexBase(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("fmAddFromAlmanexBase"));
    setModal(true);
    // The position in the list is the numeric value of the status. The first name is empty on
    // purpose: StatusName takes an empty name as having none and falls back.
    mCollectionStatusNames = {QString(),
                              AddText("strNotInCollection"),
                              AddText("strWanted"),
                              AddText("strInCollection"),
                              AddText("strForSale"),
                              AddText("strOnOrder"),
                              AddText("strSold")};
    tiScanner.setInterval(2000);
    tiPreview.setInterval(500);
    tiPreview.setSingleShot(true);
    // While mScrolling is set the delegate is told not to decode pictures. When this timer fires
    // the flag drops and the viewport is repainted, so covers left out during scrolling can now be
    // drawn.
    tiScrolling.setInterval(500);
    tiScrolling.setSingleShot(true);
    connect(&tiPreview, &QTimer::timeout, this, [this] { PreviewTimerFired(); });
    connect(&tiScrolling, &QTimer::timeout, this, [this] {
        SetScrolling(false);
        lbResults->viewport()->update();
    });
    // The timer is stopped during Tick and started again afterwards, so a slow tick, or one that
    // opens a dialog, is not entered a second time. The mClosed check keeps it from starting again
    // when the screen was closed during the tick.
    connect(&tiScanner, &QTimer::timeout, this, [this] {
        tiScanner.stop();
        Trace(QStringLiteral("tiScannerTimer gTScanner.tick"));
        if (TScannerFacade* scanner = GlobalScannerFacade())
            scanner->Tick();
        if (!mClosed)
            tiScanner.start();
    });
    BuildForm();
}

// Opens the screen for adding. Only the result 4 gives false; a plain close with Esc ends with 0
// and so still gives true. lastItem is written only when a screen was created, so the caller
// should set it beforehand.
bool TfmAddFromAlmanexBase::OpenForm(const TCreateInstance& create, QWidget* owner, TDataItem*& lastItem,
                                     TDataRefList* addedList)
{
    std::unique_ptr<TfmAddFromAlmanexBase> screen(create ? create(owner) : nullptr);
    if (!screen)
        return false;
    screen->SetAddedList(addedList);
    const int result = screen->exec();
    lastItem = screen->LastItem();
    return result != 4;
}

// Opens the screen for linking. The mode is set before exec because the first show already picks
// the caption and starts the search by it. The match is taken out before the screen is destroyed;
// as true also comes back after a plain close, the caller has to check selectedMatch for null.
bool TfmAddFromAlmanexBase::OpenForm(const TCreateInstance& create, QWidget* owner, const QString& searchString,
                                     std::unique_ptr<TTesselMatch>& selectedMatch)
{
    std::unique_ptr<TfmAddFromAlmanexBase> screen(create ? create(owner) : nullptr);
    if (!screen)
        return false;
    screen->SetAddMode(aLink, searchString);
    const int result = screen->exec();
    selectedMatch = screen->TakeSelectedMatch();
    return result != 4;
}

// Creates the lists and puts the screen in add mode, so a call to SetAddMode has to come after
// this one. The indexes start at -1, which is no valid row.
void TfmAddFromAlmanexBase::InitForm()
{
    mKvxBarcodeMeta = std::make_unique<TKVXBarcodeMeta>(GetBarcodeMetaName());
    mBarcodeList = CreateSearchList(GetBarcodeListName());
    mSearchList = CreateSearchList(QStringLiteral("searches"));
    mAddSearchList = CreateSearchList(QStringLiteral("addlist"));
    mAddMode = aAdd;
    UpdateFooterPanels();
    mCurrentSelectedResultIdx = mSavedResultIdx = mTopItemIdx = mBottomItemIdx = -1;
    mCurrentSelectedMatchID.clear();
    mTopItemID.clear();
    mBottomItemID.clear();
}

// Derived parts are already destroyed here, so a virtual method that FormDestroy calls runs in the
// version of this class and not in that of a derived screen.
TfmAddFromAlmanexBase::~TfmAddFromAlmanexBase()
{
    *mAlive = false;
    FormDestroy();
}

// Creates the widgets once and ties them to the handlers with lambdas. The order of the addWidget
// calls is the order on screen: toolbar, tabs, criteria row, the splitter with results and
// preview, and the message line.
void TfmAddFromAlmanexBase::BuildForm()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    tbAddFromAlmanex = new QToolBar(this);
    cmdKVXScanner = tbAddFromAlmanex->addAction(QStringLiteral("KVX Scanner"));
    cmdMenu = tbAddFromAlmanex->addAction(QStringLiteral("Menu"));
    cmdFindScanner = new QAction(QStringLiteral("Find Scanner"), this);
    cmdWebcam = new QAction(QStringLiteral("Open Webcam Scanner"), this);
    cmdSettings = new QAction(QStringLiteral("KVX Almanex Settings"), this);
    cmdDeleteResult = new QAction(QStringLiteral("Delete Selected Result(s)"), this);
    cmdAddSelected = new QAction(QStringLiteral("Add Selected Result(s)"), this);
    connect(cmdDeleteResult, &QAction::triggered, this, [this] { DeleteSelectedResults(); });
    connect(cmdFindScanner, &QAction::triggered, this, [this] { FindScannerClick(); });
    // The webcam reader delivers through the facade, like any scanner.
    connect(cmdWebcam, &QAction::triggered, this, [this] {
        if (TScannerFacade* scanner = GlobalScannerFacade())
            scanner->ConnectScanner(stWebcam);
        EnableScannerCallback();
    });
    connect(cmdKVXScanner, &QAction::triggered, this, [this] {
        TfmKVXScannerQR::OpenForm(this, GetQueueName());
        // A phone linked just now: its queue is fetched and its notices heard.
        StartBarcodeSync();
        OpenQueueSocket();
    });
    connect(cmdAddSelected, &QAction::triggered, this, [this] { AddSelectedResults(mAddCollectionStatus); });
    auto* menu = new QMenu(this);
    menu->addAction(cmdFindScanner);
    menu->addAction(cmdWebcam);
    menu->addAction(cmdSettings);
    cmdMenu->setMenu(menu);
    layout->addWidget(tbAddFromAlmanex);

    tcSearches = new QTabBar(this);
    tcSearches->addTab(QStringLiteral("by Title"));
    tcSearches->addTab(QStringLiteral("by Barcode"));
    // With mIgnoreEvents set, a tab change from code is only noted in mLastTab and nothing is
    // saved or loaded. Otherwise mLastTab is updated last, because tcSearchesChanging still needs
    // it to know the tab being left.
    connect(tcSearches, &QTabBar::currentChanged, this, [this](int index) {
        if (mIgnoreEvents) {
            mLastTab = index;
            return;
        }
        tcSearchesChanging(index);
        tcSearchesChanged(index);
        mLastTab = index;
    });
    layout->addWidget(tcSearches);

    auto* criteriaRow = new QHBoxLayout;
    pnSearchCriteria = new QWidget(this);
    pnSearchCriteria->setObjectName(QStringLiteral("pnSearchCriteria"));
    criteriaRow->addWidget(pnSearchCriteria, 1);
    btSearch = new QPushButton(AddText("strSearch"), this);
    connect(btSearch, &QPushButton::clicked, this, [this] { btSearchClick(); });
    criteriaRow->addWidget(btSearch);
    layout->addLayout(criteriaRow);
    pnInstantSearchPopup = new QWidget(this);
    pnInstantSearchPopup->hide();

    spMain = new QSplitter(Qt::Horizontal, this);
    pnResults = new QWidget(spMain);
    auto* resultsLayout = new QVBoxLayout(pnResults);
    resultsLayout->setContentsMargins(0, 0, 0, 0);
    lbResults = new TResultListView(pnResults);
    lbResults->setObjectName(QStringLiteral("lbResults"));
    mDelegate = new TResultListDelegate(mLook, lbResults);
    // The view is given the address of mLook, which holds no skin colours until ApplySkinColors
    // fills it at the first show.
    lbResults->SetLook(&mLook);
    // Painting asks the screen back through these callbacks, so colours, fonts and the caption
    // area can depend on the match of the row.
    mDelegate->mOnDraw = [this](int row) { lbResultsItemDraw(row); };
    mDelegate->mCanDecode = [this] { return !mScrolling; };
    mDelegate->mCaptionColor = [this](const TResultListItem* node) { return GetCaptionColor(node->Match()); };
    mDelegate->mNotesColor = [this](const TResultListItem* node) { return GetNotesColor(node->Match()); };
    mDelegate->mCaptionFont = [this](QFont& font, QColor& color, const TResultListItem* node) {
        SetCaptionFont(font, color, node->Match(), node->Level());
    };
    mDelegate->mCaptionRect = [this](const QRect& rect, const QFont& font) {
        return lbResultsItemCaptionRect(rect, font);
    };
    lbResults->setItemDelegate(mDelegate);
    connect(lbResults->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { lbResultsItemSelected(); });
    lbResults->mOnKey = [this](QKeyEvent* event) { return lbResultsKeyDown(event); };
    // A right click is reported as handled whatever the row does with it. A left click counts only
    // on the cover; elsewhere the handler is not even called.
    lbResults->mOnGraphicClick = [this](int row, bool onCover, bool onRight, QPoint pos) {
        if (onRight) {
            lbResultsGraphicRightClick(row);
            return true;
        }
        return onCover && lbResultsGraphicLeftClick(row, pos);
    };
    lbResults->mOnEnterRow = [this](int row) { lbResultsMouseEnter(row); };
    lbResults->mOnRowLeftUp = [this](int row, QPoint pos) { lbResultsRowLeftUp(row, pos); };
    lbResults->mOnLeave = [this] { lbResultsMouseLeave(); };
    // Rebuilding the list during a search also moves the scroll bar. mIgnoreEvents keeps such
    // moves from being taken for scrolling by the user.
    lbResults->mOnScrolled = [this] {
        if (!mIgnoreEvents)
            SetScrolling(true);
    };
    pmRightClick = new QMenu(this);
    pmRightClick->addAction(cmdAddSelected);
    pmRightClick->addAction(cmdDeleteResult);
    lbResults->mOnContextMenu = [this](QPoint pos) {
        if (AllowContextMenu())
            pmRightClick->popup(pos);
    };
    resultsLayout->addWidget(lbResults, 1);
    pnAddResults = new QWidget(pnResults);
    auto* addResultsLayout = new QHBoxLayout(pnAddResults);
    addResultsLayout->setContentsMargins(0, 0, 0, 0);
    btAddResult = new QPushButton(QStringLiteral("Add All"), pnAddResults);
    btCollectionStatus2 = new QPushButton(QStringLiteral("\u25BE"), pnAddResults);
    btCollectionStatus2->setFixedWidth(41);
    addResultsLayout->addWidget(btAddResult, 1);
    addResultsLayout->addWidget(btCollectionStatus2);
    resultsLayout->addWidget(pnAddResults);
    // mAddFromPreview is cleared before the add starts, so that code further on can tell this
    // button from the one under the preview.
    connect(btAddResult, &QPushButton::clicked, this, [this] {
        mAddFromPreview = false;
        AddButtonClicked(mAddCollectionStatus);
    });
    connect(btCollectionStatus2, &QPushButton::clicked, this, [this] { ShowPopupAtButton(btCollectionStatus2); });

    pnPreview = new QWidget(spMain);
    auto* previewLayout = new QVBoxLayout(pnPreview);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    pnAddPreview = new QWidget(pnPreview);
    auto* addPreviewLayout = new QHBoxLayout(pnAddPreview);
    addPreviewLayout->setContentsMargins(0, 0, 0, 0);
    btAddPreview = new QPushButton(QStringLiteral("Add"), pnAddPreview);
    btCollectionStatus = new QPushButton(QStringLiteral("\u25BE"), pnAddPreview);
    btCollectionStatus->setFixedWidth(41);
    addPreviewLayout->addWidget(btAddPreview, 1);
    addPreviewLayout->addWidget(btCollectionStatus);
    connect(btAddPreview, &QPushButton::clicked, this, [this] { btAddPreviewClick(); });
    connect(btCollectionStatus, &QPushButton::clicked, this, [this] { ShowPopupAtButton(btCollectionStatus); });
    pnLinkPreview = new QWidget(pnPreview);
    auto* linkLayout = new QHBoxLayout(pnLinkPreview);
    linkLayout->setContentsMargins(0, 0, 0, 0);
    btLink = new QPushButton(QStringLiteral("Link"), pnLinkPreview);
    linkLayout->addWidget(btLink);
    connect(btLink, &QPushButton::clicked, this, [this] { btLinkClick(); });
    previewLayout->addStretch(0);
    previewLayout->addWidget(pnAddPreview);
    previewLayout->addWidget(pnLinkPreview);
    spMain->addWidget(pnResults);
    spMain->addWidget(pnPreview);
    // Only the preview has a stretch factor, so a wider window gives its extra room to the preview
    // and the result panel keeps its width.
    spMain->setStretchFactor(1, 1);
    layout->addWidget(spMain, 1);

    laMessages = new QLabel(this);
    laMessages->setObjectName(QStringLiteral("laMessages"));
    layout->addWidget(laMessages);

    pmAdd = new QMenu(this);
    // Indexed by status like mCollectionStatusNames. The first pair is a filler that makes the
    // numbers match and gets no menu entry, as the loop starts at csNotInCollection.
    const std::array<std::pair<const char*, const char*>, 7> commands = {{{nullptr, nullptr},
                                                                          {"cmdCSNotInCollection", "Add to Not In Collection"},
                                                                          {"cmdCSWanted", "Add to Wish List"},
                                                                          {"cmdCSInCollection", "Add to Collection"},
                                                                          {"cmdCSForSale", "Add to For Sale"},
                                                                          {"cmdCSOnOrder", "Add to On Order"},
                                                                          {"cmdCSSold", "Add to Sold"}}};
    for (int status = csNotInCollection; status <= csSold; ++status) {
        QAction* action = pmAdd->addAction(QString::fromLatin1(commands[size_t(status)].second));
        action->setObjectName(QString::fromLatin1(commands[size_t(status)].first));
        action->setCheckable(true);
        // status is captured by value, since the loop variable has changed and gone by the time
        // the entry is clicked.
        connect(action, &QAction::triggered, this,
                [this, status] { SetAddCollectionStatus(TCollectionStatus(status)); });
        cmdCollectionStatus[size_t(status)] = action;
    }
    pmPreview = new QMenu(this);
    resize(900, 640);
}

// Gives 0, the first tab, as long as there is no tab bar.
int TfmAddFromAlmanexBase::CurrentTab() const
{
    return tcSearches ? tcSearches->currentIndex() : 0;
}

// The section follows the object name, so a screen that sets a name of its own also keeps its own
// panel width, tab and status.
QString TfmAddFromAlmanexBase::SettingsSection() const
{
    return objectName();
}

// A status past the end of the list, or one with an empty name, gets the name of
// csNotInCollection, so the result can be shown as it is.
QString TfmAddFromAlmanexBase::StatusName(TCollectionStatus status) const
{
    const size_t index = size_t(status);
    return index < mCollectionStatusNames.size() && !mCollectionStatusNames[index].isEmpty()
        ? mCollectionStatusNames[index]
        : mCollectionStatusNames[size_t(csNotInCollection)];
}

// Has to be called before the screen is shown: showEvent reads the mode once for the caption and
// the link search, and StartLinkSearch puts searchString in the editor.
void TfmAddFromAlmanexBase::SetAddMode(TAddMode mode, const QString& searchString)
{
    mAddMode = mode;
    mSearchString = searchString;
    UpdateFooterPanels();
}

// --- Status and messages ---

void TfmAddFromAlmanexBase::SetStatus(TSearchStatus status)
{
    // The caption and the enabled state of the controls derive from mStatus, so a status change
    // has to go through here; setting the field alone would leave the buttons as they were.
    mStatus = status;
    btSearch->setText(GetSearchButtonCaption());
    RefreshButtons();
}

// Only acSearching turns the button into Stop. While a search is being cancelled it already reads
// Search again.
QString TfmAddFromAlmanexBase::GetSearchButtonCaption() const
{
    return mStatus == acSearching ? AddText("strStop") : AddText("strSearch");
}

// Shows a message in the label at the bottom. An error is first turned into readable text and kept
// with its code, which SearchFinished later uses to choose between a dialog and this label. A
// plain message clears mError but leaves the last error text and code in place.
void TfmAddFromAlmanexBase::ShowLogMessage(const QString& message, bool error, int tesselErrorCode)
{
    // Threads and searches hold callbacks that end here, and one may still report after the screen
    // has closed.
    if (mClosed)
        return;
    QPalette palette = laMessages->palette();
    mError = error;
    QString text = message;
    if (error) {
        text = TKVXXML::GetTesselErrorMessage(message, tesselErrorCode);
        mErrorMessage = text;
        mErrorCode = tesselErrorCode;
        palette.setColor(QPalette::WindowText, Qt::red);
    } else {
        palette.setColor(QPalette::WindowText, TAppSkins::GetTextColor());
    }
    laMessages->setPalette(palette);
    laMessages->setText(text);
    laMessages->setProperty("error", error);
}

void TfmAddFromAlmanexBase::SetFormCaption(const QString& text)
{
    mFormCaption = text;
    setWindowTitle(text);
}

void TfmAddFromAlmanexBase::ApplySkinColors()
{
    const int skin = TAppSkins::GetSkinType();
    // Skin type 0 is the dark one; every other value gets the light colours.
    const bool dark = skin == 0;
    mLook.border = dark ? QColor(0x55, 0x55, 0x55) : QColor(0xCC, 0xCC, 0xCC);
    mLook.background = dark ? QColor(0x30, 0x30, 0x30) : QColor(0xFF, 0xFF, 0xFF);
    mLook.selectedBackground = dark ? QColor(0x2F, 0x44, 0x4C) : QColor(0xDB, 0xE7, 0xED);
    mLook.text = dark ? QColor(0xFF, 0xFF, 0xFF) : QColor(0x30, 0x30, 0x30);
    mLook.dimmed = dark ? QColor(0xBB, 0xBB, 0xBB) : QColor(0x77, 0x77, 0x77);
    mLook.imageWidth = GetImageWidth();
    mLook.imageHeight = GetImageHeight();
    mLook.notesTop = GetNotesTop();
}

// --- Life cycle ---

void TfmAddFromAlmanexBase::showEvent(QShowEvent* event)
{
    // A dialog can be shown more than once, but the set-up below runs the first time only. Its
    // order matters: RestoreSettings picks the tab, and the criteria panel and the results are
    // then loaded for that tab. The link search comes last because it needs the finished screen.
    QDialog::showEvent(event);
    if (mShown)
        return;
    mShown = true;
    ClearResultList();
    ApplySkinColors();
    SetFormCaption(IsLinkMode() ? AddText("strLinkManually") : AddText("strAddFromAlmanex"));
    RegisterScannerHotKey();
    LoadPictures();
    FillPreviewMenu();
    ShowPreview(nullptr);
    RestoreSettings();
    ShowCriteriaPanel();
    if (LoadResultsOnShow()) {
        LoadResults();
        RebuildAndShow(true);
        if (SortQueueByCreated()) {
            SelectFirstResult();
            SchedulePreview(GetSelectedMatch());
        }
    }
    OpenQueueSocket();
    ProcessPhoneBarcode();
    ProcessBarcodes();
    RefreshButtons();
    FocusCriteria();
    if (IsLinkMode())
        StartLinkSearch();
}

// Without Prefs only the window placement is restored, and tab, panel width and status keep their
// defaults.
void TfmAddFromAlmanexBase::RestoreSettings()
{
    TFormPlacement::RestorePlacement(this, Prefs ? Prefs->RegistryRoot() + QLatin1Char('/') + objectName() : objectName());
    if (!Prefs)
        return;
    const QString section = SettingsSection();
    const int width = Prefs->Ini().ReadInteger(section, QStringLiteral("pnResults"), GetResultPanelWidth());
    // Neither panel starts narrower than 30. In a window 900 wide a stored width of 400 gives 400
    // and 500, and a stored width of 20 gives 30 and 880.
    spMain->setSizes({std::max(30, width), std::max(30, this->width() - width)});
    // Choosing the stored tab must not save or load results as a click would; showEvent loads them
    // afterwards. A stored tab that does not exist is skipped, for instance 5 on a bar with two
    // tabs.
    mIgnoreEvents = true;
    const int tab = Prefs->Ini().ReadInteger(section, QStringLiteral("Active Tab"), 0);
    if (tab >= 0 && tab < tcSearches->count())
        tcSearches->setCurrentIndex(tab);
    mLastTab = tcSearches->currentIndex();
    const int status = Prefs->Ini().ReadInteger(section, QStringLiteral("Collection Status"), csInCollection);
    mAddCollectionStatus = csUndefined; // so that the stored status is applied in full
    // A stored number outside csNotInCollection to csSold becomes csInCollection, so a damaged or
    // foreign setting cannot select a status that has no menu entry.
    SetAddCollectionStatus(status >= csNotInCollection && status <= csSold ? TCollectionStatus(status) : csInCollection);
    mIgnoreEvents = false;
}

// The results are saved first and do not depend on Prefs; only the placement and the three
// settings need it.
void TfmAddFromAlmanexBase::SaveSettings()
{
    SaveResults();
    if (!Prefs)
        return;
    TFormPlacement::SavePlacement(this, Prefs->RegistryRoot() + QLatin1Char('/') + objectName());
    const QString section = SettingsSection();
    Prefs->Ini().WriteInteger(section, QStringLiteral("pnResults"), pnResults->width());
    Prefs->Ini().WriteInteger(section, QStringLiteral("Active Tab"), CurrentTab());
    Prefs->Ini().WriteInteger(section, QStringLiteral("Collection Status"), mAddCollectionStatus);
}

// The one way out for buttons, Esc and the close box. The work in the block is done once, even if
// done is called again. Settings are saved while widgets and lists are still complete, and mClosed
// is set at the end, from when on messages are dropped and the scanner timer stays off.
void TfmAddFromAlmanexBase::done(int result)
{
    if (!mClosed) {
        mIgnoreEvents = true;
        SaveSettings();
        AbortBarcodeSync(true);
        if (mSearchThread) {
            // Nothing of a thread that ends later may reach this screen.
            mSearchThread->Abort({}, false);
            mSearchThread = nullptr;
        }
        tiPreview.stop();
        tiScanner.stop();
        mClosed = true;
    }
    QDialog::done(result);
}

// Clean-up for the destructor. If done has not run, the thread and the barcode sync are stopped
// here, but no settings are saved.
void TfmAddFromAlmanexBase::FormDestroy()
{
    if (!mClosed) {
        mClosed = true;
        if (mSearchThread) {
            mSearchThread->Abort({}, false);
            mSearchThread = nullptr;
        }
        AbortBarcodeSync(true);
    }
    UnregisterScanner();
    // Rows go before the lists, because a row refers to a match that belongs to a search in one of
    // them.
    if (mResultListRoot)
        mResultListRoot->SetListInvalid();
    ClearResultList();
    if (mSearchList) {
        mSearchList->ClearAndFree();
        SaveSearchList(*mSearchList, QStringLiteral("results"));
    }
    if (mSearchList)
        mSearchList->ClearTempFolder();
    // mCurrentSearch points into one of the lists freed below and does not own its search, so it
    // is cleared first.
    mCurrentSearch = nullptr;
    mSearchList.reset();
    mAddSearchList.reset();
    mBarcodeList.reset();
    mKvxBarcodeMeta.reset();
}

// --- Tabs ---

void TfmAddFromAlmanexBase::tcSearchesChanging(int)
{
    // The tab being left keeps its results.
    const int newIndex = tcSearches->currentIndex();
    // The tab bar has already moved when its signal arrives, while SaveResults has to work for the
    // tab being left. Going from tab 0 to 1, the bar is set back to 0, the results are saved, and
    // the bar is set to 1 again. The blocker keeps these two moves from calling this handler once
    // more.
    QSignalBlocker block(tcSearches);
    tcSearches->setCurrentIndex(mLastTab);
    SaveResults();
    mPrevPage = mLastTab;
    tcSearches->setCurrentIndex(newIndex);
}

void TfmAddFromAlmanexBase::tcSearchesChanged(int)
{
    // A preview still waiting belongs to a result of the tab just left, so its timer is stopped
    // before anything is loaded. With ResetOnTabChange the rows and criteria are emptied and the
    // results of the new tab read; otherwise only the criteria panel changes.
    tiPreview.stop();
    if (ResetOnTabChange()) {
        ShowPreview(nullptr);
        ClearResultList();
        ClearCriteria();
        ShowCriteriaPanel();
        mCurrentSelectedResultIdx = -1;
        LoadResults();
        lbResults->verticalScrollBar()->setValue(0);
        RebuildAndShow(true);
        if (SortQueueByCreated()) {
            SelectFirstResult();
            SchedulePreview(GetSelectedMatch());
        }
    } else {
        ShowCriteriaPanel();
    }
    FocusCriteria();
}

// The change of index fires the tab signal, so the results of the old tab are saved and the new
// tab is set up before this returns, unless events are being ignored.
void TfmAddFromAlmanexBase::SelectBarcodeTab()
{
    if (CurrentTab() != GetBarcodeTabIndex())
        tcSearches->setCurrentIndex(GetBarcodeTabIndex());
}

// --- Searching ---

void TfmAddFromAlmanexBase::btSearchClick()
{
    // One button starts and stops. mProcessingBarcodes is tested before acSearching because
    // stopping in the middle of a barcode run has to end the whole run, not just the search for
    // the current barcode.
    if (mStatus == acIdle) {
        Trace(QStringLiteral("btSearchClick search"));
        if (!KeepResultsOnSearch())
            ClearResultList();
        StartSearch(QString());
    } else if (mProcessingBarcodes) {
        Trace(QStringLiteral("btSearchClick cancel - barcodes"));
        CancelSearch();
        EndProcessBarcodes();
    } else if (mStatus == acSearching) {
        Trace(QStringLiteral("btSearchClick cancel"));
        CancelSearch();
    }
}

// Goes through the button rather than the handler, so nothing happens while the button is
// disabled.
void TfmAddFromAlmanexBase::ClickSearch()
{
    btSearch->click();
}

// Enter starts a search only if the box has text. The buttons are refreshed after every key, as
// each one can change whether a search is possible.
void TfmAddFromAlmanexBase::HandleCriteriaBoxKeyUp(int key, QLineEdit* box)
{
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && box && !box->text().isEmpty()) {
        Trace(QStringLiteral("HandleCriteriaBoxKeyUp search.click"));
        ClickSearch();
    }
    RefreshButtons();
}

// Gives null when the list creates nothing or the criteria are not accepted. The search is not in
// the list yet and belongs to the caller.
std::unique_ptr<TTesselSearch> TfmAddFromAlmanexBase::CreateSearchFromCriteria(TTesselSearchList& list)
{
    std::unique_ptr<TTesselSearch> search = list.CreateNew();
    if (!search || !SetSearchCriteria(search.get()))
        return nullptr;
    return search;
}

// Makes a search from the criteria, adds it to the list of the current tab and points
// mCurrentSearch at it. When that fails mCurrentSearch stays null, which StartSearch takes as
// nothing to run.
void TfmAddFromAlmanexBase::CreateCurrentSearch()
{
    TTesselSearchList* list = GetCurrentSearchList();
    if (!list)
        return;
    std::unique_ptr<TTesselSearch> search = CreateSearchFromCriteria(*list);
    if (!search)
        return;
    // The queue is shown newest first, also after it was saved and read.
    if (search->Created() == 0)
        search->SetCreated(QDateTime::currentSecsSinceEpoch());
    mCurrentSearch = search.get();
    if (!list->Add(search.get())) {
        // Refused as a duplicate: the equal search already in the list is run.
        mCurrentSearch = nullptr;
        return;
    }
    // The list has accepted the search and keeps it from here on. On the returns above the
    // unique_ptr still owns it and frees it.
    search.release();
}

// Starts a search from the criteria, dropping one that still runs. mPrevStatus decides what comes
// after it: started from acIdle the screen goes back to idle, started from acProcessingBarcodes
// SearchFinished returns to that status and takes the next barcode. If no search can be made,
// SearchFinished is called with null, so status and list are still put right.
void TfmAddFromAlmanexBase::StartSearch(const QString& barcode)
{
    // A search that replaces a running one returns to the status from
    // before the running one, never to "searching".
    if (mStatus != acSearching)
        mPrevStatus = mStatus;
    Trace(QStringLiteral("StartSearch acSearching"));
    SetStatus(acSearching);
    // Stays set while the thread works, so that list and tab changes are not taken for user
    // actions. SearchFinished, SearchAborted and CancelSearch each clear it.
    mIgnoreEvents = true;
    if (mResultListRoot)
        mResultListRoot->SetListInvalid();
    mListInvalid = true;
    if (mSearchThread)
        DropRunningSearch();
    if (ClearListBeforeSearch()) {
        ClearResultList();
        if (TTesselSearchList* list = GetCurrentSearchList())
            list->ClearAndFree();
        mCurrentSearch = nullptr;
    }
    mCurrentSearch = nullptr;
    CreateCurrentSearch();
    pnInstantSearchPopup->hide();
    if (mCurrentSearch) {
        SetSearchCriteria(mCurrentSearch);
        // A barcode handed in is set after the criteria of the screen and so wins over what they
        // hold.
        if (!barcode.isEmpty())
            mCurrentSearch->SetBarcodeCriteria(barcode);
        // A thread still set here works for the previous search. It is told to stop before its
        // pointer is overwritten by the new one.
        if (mSearchThread) {
            std::weak_ptr<bool> alive = mAlive;
            mSearchThread->Abort([this, alive](std::unique_ptr<TTesselSearch> search) {
                if (!alive.expired())
                    SearchAborted(std::move(search));
            });
        }
        // The callbacks can come after the screen is gone. They hold only a weak reference, which
        // does not prolong the life of mAlive, and test it before they touch the screen.
        std::weak_ptr<bool> alive = mAlive;
        mSearchThread = TSearchKVXAlmanexThread::Start(
            *mCurrentSearch,
            [this, alive](std::unique_ptr<TTesselSearch> search) {
                if (!alive.expired())
                    SearchFinished(std::move(search));
            },
            [this, alive](TSearchKVXAlmanexThread* thread) {
                // A replaced thread may end after its successor has started. The comparison keeps
                // it from clearing the pointer to the new thread.
                if (!alive.expired() && mSearchThread == thread)
                    mSearchThread = nullptr;
            },
            [this, alive](const QString& message, bool error, int code) {
                if (!alive.expired())
                    ShowLogMessage(message, error, code);
            });
    } else {
        SearchFinished(nullptr);
    }
}

// Puts the filled search in the place of the one it was started from, reports errors, restores the
// earlier status and shows the rows. Called with null, or after mCurrentSearch was dropped, it
// changes no list but still restores status, rows and buttons.
void TfmAddFromAlmanexBase::SearchFinished(std::unique_ptr<TTesselSearch> search)
{
    // The delivering thread is done with its search: a search started from
    // here (the next scanned barcode) must not take it for a running one.
    if (search)
        mSearchThread = nullptr;
    // The rows refer to matches of the search that is removed below, so they have to go first.
    ClearResultList();
    TTesselSearchList* list = GetCurrentSearchList();
    if (mCurrentSearch && search && list) {
        TTesselSearch* old = mCurrentSearch;
        list->Remove(old);
        TTesselSearch* fresh = search.release();
        // The search comes from the thread with no tie to this screen's label, so it and each of
        // its matches are given a log callback that reports there.
        const TLogCallback sink = [this](const QString& m, bool e, int c) { ShowLogMessage(m, e, c); };
        fresh->setLogCallBack(sink);
        for (TTesselMatch* match : fresh->Matches())
            match->setLogCallBack(sink);
        // In the barcode list the newest search goes to the front.
        if (list == mBarcodeList.get())
            list->Insert(0, fresh);
        else
            list->AddDuplicate(fresh);
        mCurrentSearch = fresh;
        if (SortQueueByCreated())
            list->SortByCreated();
        QString message = fresh->GetLastError();
        if (list->Cancelled())
            message = AddText("strStopped");
        if (!message.isEmpty()) {
            // If an error with a positive code was already reported during the search, it is shown
            // in a dialog; other messages go to the label.
            if (mError && mErrorCode > 0)
                ShowServerError(mErrorMessage, mErrorCode);
            else
                ShowLogMessage(message, true, fresh->LastErrorCode());
            if (fresh->HttpErrorCode() != 0)
                ShowHttpError(fresh->HttpErrorCode(), message);
            // A failed search leaves the list, and mCurrentSearch is cleared so that the steps
            // below skip it. One that has a message but no search error stays and is treated like
            // any other.
            if (fresh->GetLastSearchError() != aeNone) {
                list->Remove(fresh);
                mCurrentSearch = nullptr;
            }
        } else if (IsUnknownBarcodeSearch(fresh)) {
            mAddCollectionStatus = csInCollection;
            // Only a barcode the product screen took care of leaves the list;
            // otherwise it stays with its add-anyway row.
            if (HandleUnknownBarcode()) {
                EditAddedItem();
                list->Remove(fresh);
                mCurrentSearch = nullptr;
            }
        }
        if (mCurrentSearch) {
            // The row made from the criteria is added when nothing was found, and on the title tab
            // even when there are matches.
            if (AllowCriteriaMatch()
                && (mCurrentSearch->GetMatchCount() == 0 || CurrentTab() == GetTitleTabIndex()))
                AddCriteriaMatch(mCurrentSearch);
            AfterSearchFinished();
            if (mCurrentSearch->KVXBarcodeID() < 0)
                mCurrentSearch->SetDirty(true);
        }
    }
    // Only now, with the lists settled, are the earlier status and normal event handling restored.
    // The rows are rebuilt after that.
    SetStatus(mPrevStatus);
    mIgnoreEvents = false;
    RebuildAndShow(true);
    if (SelectLastAfterSearch())
        SelectResult(RowCount() - 1);
    else
        SelectFirstResult();
    SaveResults();
    SchedulePreview(GetSelectedMatch());
    StartBarcodeSync();
    RefreshButtons();
    ActivateAfterSearch();
    btSearch->setText(GetSearchButtonCaption());
    // The first barcode in the queue is the one just searched. With three waiting it is removed
    // and the second one starts; after the last, or without a scanner, the run ends.
    if (mStatus == acProcessingBarcodes) {
        TScannerFacade* scanner = GlobalScannerFacade();
        if (scanner && !scanner->Barcodes().isEmpty())
            scanner->Barcodes().removeFirst();
        if (scanner && !scanner->Barcodes().isEmpty())
            ProcessNextBarcode();
        else
            EndProcessBarcodes();
    }
}

void TfmAddFromAlmanexBase::SearchAborted(std::unique_ptr<TTesselSearch> search)
{
    mIgnoreEvents = true;
    // Compared by id because the thread hands back its own search object. If mCurrentSearch has
    // been replaced in the meantime, the ids differ and the newer search stays in the list.
    if (search && mCurrentSearch && mCurrentSearch->UniqueID() == search->UniqueID()) {
        if (TTesselSearchList* list = GetCurrentSearchList()) {
            TTesselSearch* old = mCurrentSearch;
            list->Remove(old);
        }
        mCurrentSearch = nullptr;
        ShowLogMessage(AddText("strStopped"), true, 0);
    }
    search.reset();
    SetStatus(acIdle);
    mIgnoreEvents = false;
    RefreshButtons();
}

// Stops the search at the user's wish and goes back to idle at once, without waiting for the
// thread. The search leaves the list here, so when SearchAborted is called later it finds no
// mCurrentSearch to remove.
void TfmAddFromAlmanexBase::CancelSearch()
{
    Trace(QStringLiteral("CancelSearch"));
    SetStatus(acCancelling);
    if (mSearchThread && DropRunningSearch())
        ShowLogMessage(AddText("strStopped"), true, 0);
    if (mSearchThread) {
        std::weak_ptr<bool> alive = mAlive;
        mSearchThread->Abort([this, alive](std::unique_ptr<TTesselSearch> search) {
            if (!alive.expired())
                SearchAborted(std::move(search));
        });
        mSearchThread = nullptr;
    }
    mIgnoreEvents = false;
    mListInvalid = false;
    SetStatus(acIdle);
}

// True only if there was a search to drop, which CancelSearch uses to show the stopped message
// once. Rows are cleared and mCurrentSearch is set to null before the removal, so nothing refers
// to the search when it goes.
bool TfmAddFromAlmanexBase::DropRunningSearch()
{
    // The search the running thread works for never gets its results: it
    // leaves the list now rather than stay behind empty.
    TTesselSearchList* list = GetCurrentSearchList();
    if (!mCurrentSearch || !list || list->IndexOf(mCurrentSearch) < 0)
        return false;
    if (mResultListRoot)
        mResultListRoot->SetListInvalid();
    ClearResultList();
    TTesselSearch* running = mCurrentSearch;
    mCurrentSearch = nullptr;
    list->Remove(running);
    RebuildAndShow(true);
    return true;
}

// In link mode the user has to pick a match that was found, so no row is made from the criteria.
void TfmAddFromAlmanexBase::AddCriteriaMatch(TTesselSearch* search)
{
    if (!search || IsLinkMode())
        return;
    search->AddCriteriaMatch([this](TTesselSearch* s, TTesselMatch* m, TDataItem* item) { SetItemFromCriteria(s, m, item); });
}

void TfmAddFromAlmanexBase::ActivateAfterSearch()
{
    FocusCriteriaAfterSearch();
    // A hidden or disabled window is not brought to the front when its search ends.
    if (isVisible() && isEnabled())
        activateWindow();
}

// The tab comes first: changing it can clear the criteria, which would wipe the text if that were
// set before.
void TfmAddFromAlmanexBase::StartLinkSearch()
{
    tcSearches->setCurrentIndex(GetTitleTabIndex());
    if (QLineEdit* editor = GetLinkEditor())
        editor->setText(mSearchString);
    StartSearch(QString());
}

// Closes with 1 even if nothing is selected, in which case mSelectedMatch is left as it was.
void TfmAddFromAlmanexBase::btLinkClick()
{
    if (TTesselMatch* match = GetSelectedMatch()) {
        // The match belongs to a search list that is freed with the screen, so the caller is given
        // a copy. Ownership moves only after the cast succeeds; otherwise the copy is freed here.
        std::unique_ptr<TTesselObject> copy = match->Copy(false);
        if (auto* typed = dynamic_cast<TTesselMatch*>(copy.get())) {
            copy.release();
            mSelectedMatch.reset(typed);
        }
    }
    done(1);
}

// --- Buttons ---

void TfmAddFromAlmanexBase::RefreshButtons()
{
    // Tabs and results are locked unless the screen is idle, so the list a search works on cannot
    // change under it. The search button stays usable during a search because it then serves as
    // Stop.
    const bool idle = mStatus == acIdle;
    tcSearches->setEnabled(idle);
    lbResults->setEnabled(idle);
    btSearch->setEnabled((idle && CanSearch()) || mStatus == acSearching || mStatus == acCancelling);
    lbResults->setSelectionMode(AllowMultiSelect() ? QAbstractItemView::ExtendedSelection
                                                   : QAbstractItemView::SingleSelection);
    const bool anySelected = GetSelectedResultCount() > 0 && idle;
    cmdDeleteResult->setEnabled(anySelected);
    cmdAddSelected->setEnabled(anySelected);
    cmdDeleteResult->setVisible(IsBarcodeTab());
    cmdAddSelected->setVisible(AllowMultiSelect());
    cmdKVXScanner->setEnabled(IsBarcodeTab());
    cmdKVXScanner->setVisible(IsBarcodeTab());
    UpdateFooterPanels();
    UpdateAddButtonCaptions();
}

void TfmAddFromAlmanexBase::OnInstantSearchViewSelected()
{
    ClickSearch();
}

void TfmAddFromAlmanexBase::OnInstantSearchEditorChanged()
{
    RefreshButtons();
}

// Returns true when the key was used, so that it is not passed on. Alt+c has code 99, is raised to
// C and clicks the button under the results if that is visible and enabled; if not, the key goes
// on to the dialog. E counts as used even when there is no current row.
bool TfmAddFromAlmanexBase::HandleAltKey(QChar character)
{
    const int code = character.unicode();
    if (code < 65 || code > 122)
        return false;
    const QChar upper = character.toUpper();
    if (upper == QLatin1Char('C')) {
        if (pnAddResults->isVisibleTo(this) && btAddResult->isEnabled()) {
            btAddResult->click();
            return true;
        }
        return false;
    }
    if (upper == QLatin1Char('A')) {
        if (pnAddPreview->isVisibleTo(this) && btAddPreview->isEnabled()) {
            btAddPreview->click();
            return true;
        }
        return false;
    }
    if (upper == QLatin1Char('E')) {
        const int row = lbResults->CurrentRow();
        if (row >= 0)
            lbResultsGraphicRightClick(row);
        lbResults->setFocus();
        return true;
    }
    return false;
}

void TfmAddFromAlmanexBase::keyPressEvent(QKeyEvent* event)
{
    if ((event->modifiers() & Qt::AltModifier) && !event->text().isEmpty()) {
        if (HandleAltKey(event->text().at(0)))
            return;
    } else if ((event->modifiers() & Qt::AltModifier) && event->key() >= Qt::Key_A && event->key() <= Qt::Key_Z) {
        // Some key events with Alt carry no text. The key codes from Key_A to Key_Z equal the
        // codes of the capital letters, so the key itself can serve as the character.
        if (HandleAltKey(QChar(event->key())))
            return;
    }
    QDialog::keyPressEvent(event);
}

// --- Questions and dialogs ---

int TfmAddFromAlmanexBase::AskQuestion(const QString& text)
{
    return AskYesNo(text);
}

int TfmAddFromAlmanexBase::AskQuestionForAll(const QString& caption, const QString& text, const QString& checkCaption,
                                             bool& forAll)
{
    return TfmCheckBoxMsg::OpenForm(this, caption, text, checkCaption, kMsgFlagYesNo, false, forAll);
}

void TfmAddFromAlmanexBase::ShowServerError(const QString& message, int code)
{
    TKVXXML::TesselErrorMessage(this, message, code);
}

// Without the global module nothing is shown here.
void TfmAddFromAlmanexBase::ShowHttpError(int code, const QString& message)
{
    if (dmGlobal)
        dmGlobal->ShowHttpError(code, message);
}

void TfmAddFromAlmanexBase::ShowPopupAtButton(QPushButton* button)
{
    // The menu opens one pixel below the button: for a button 24 high, at 25 from its top edge,
    // converted to screen coordinates.
    pmAdd->popup(button->mapToGlobal(QPoint(0, button->height() + 1)));
}
