/*
 * Shows the root's open and returned loans in two lists and lends or returns items by barcode.
 * Codes that are typed, scanned or sent by the phone meet in HandleBarcodes, which changes the
 * root's loans, refills the lists and selects the result. The lists hold plain pointers to loans
 * the root owns, so they are refilled after changes and the models reset. The first show takes the
 * hot key, keyboard hook and phone connection, and FormClose lets them go; mAlive guards callbacks
 * that may arrive after the window is gone.
 */
#include "ui/tools/fLoanManager.h"

#include "global/dGlobalBase.h"
#include "model/cDataFields.h"
#include "model/cLoans.h"
#include "model/cLookupLists.h"
#include "model/cMetaInfo.h"
#include "model/cPersonLookups.h"
#include "model/cRootItem.h"
#include "platform/input/AppInput.h"
#include "platform/registry/Registry.h"
#include "services/IsbnUtils.h"
#include "services/Logger.h"
#include "services/MessageDialogs.h"
#include "services/ScannerFacade.h"
#include "services/ServiceAddresses.h"
#include "services/TextUtils.h"
#include "services/cVellorPrefs.h"
#include "ui/tools/cLoanListModel.h"
#include "ui/tools/fLoan.h"
#include "ui/common/cAppFonts.h"
#include "ui/common/cFormPlacement.h"
#include "ui/edit/fDataItemBase.h"

#include <QAction>
#include <QApplication>
#include <QCollator>
#include <QComboBox>
#include <QDateEdit>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QToolBar>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <unordered_set>

namespace {
constexpr int kHotKeyId = 123;
constexpr int kScannerPollMs = 1000;
// Stands in for the stored loan period when no preferences object exists.
constexpr int kDefaultLoanPeriod = 21;
constexpr int kDefaultHistoryHeight = 225;
const QString kSection = QStringLiteral("Loan");
const QString kFormName = QStringLiteral("fmLoanManager");

TfmLoanManager::TShowHook& ShowHook()
{
    static TfmLoanManager::TShowHook hook;
    return hook;
}

QString Text(const char* key, const char* english)
{
    return LangText(QString::fromLatin1(key), QString::fromLatin1(english));
}

QString ScannerName(int type)
{
    static const char* const kNames[] = {"None", "Flic", "Opticon OPN", "CueCat", "HID Barcode", "Webcam", "Multiple"};
    // The type number is the index into the table, so 5 gives "Webcam", and a number outside the
    // table gives "None". New names must keep the existing positions.
    return QString::fromLatin1(type >= 0 && type < int(std::size(kNames)) ? kNames[type] : kNames[0]);
}

QString WithoutSpaces(const QString& text)
{
    return text.contains(QLatin1Char(' ')) ? QString(text).remove(QLatin1Char(' ')) : text;
}

TDateTime Today()
{
    return ToTDateTime(QDate::currentDate());
}
} // namespace

namespace {

// A product code as its 13 EAN digits (a UPC-A with its leading 0, an
// ISBN-10 as its ISBN-13) and its add-on; no main digits for other text.
struct TProductCode {
    QString main;
    // The 2 or 5 digits that follow the main code, or empty when the code has none.
    QString addOn;
};

// Its own check digit fits: the ISBN-10 stands for one ISBN-13.
bool IsValidIsbn10(const QString& isbn)
{
    // The digits are weighted from 10 down to 1 and the sum must divide by 11. For 0306406152 it
    // is 27 + 42 + 24 + 24 + 3 + 10 + 2 = 132, which is 12 times 11. X counts as 10 in the last
    // place; elsewhere digitValue gives -1 and the code is refused. The text must have at least
    // ten characters, which ProductCode checks first.
    int sum = 0;
    for (int i = 0; i < 10; ++i) {
        const QChar c = isbn.at(i);
        const int value = c == QLatin1Char('X') && i == 9 ? 10 : c.digitValue();
        if (value < 0)
            return false;
        sum += (10 - i) * value;
    }
    return sum % 11 == 0;
}

TProductCode ProductCode(const QString& text)
{
    QString bare = WithoutSpaces(text);
    bare.remove(QLatin1Char('-'));
    const QString stripped = StripISBN(bare, true);
    // If StripISBN shortens the text, it is not taken as a product code, and LoanBarcodeMatches
    // compares the plain texts instead.
    if (stripped.size() != bare.size())
        return {};
    const bool digits = std::all_of(stripped.begin(), stripped.end(), [](QChar c) { return c.isDigit(); });
    // Ten characters are handled before the digits test, because a valid ISBN-10 may end in X and
    // would fail it. A wrong check digit gives an empty code.
    if (stripped.size() == 10)
        return IsValidIsbn10(stripped) ? TProductCode{ISBN10To13(stripped), QString()} : TProductCode{};
    if (!digits)
        return {};
    switch (stripped.size()) {
    case 12:
    case 14:
    // Twelve digits are a UPC-A, alone or with 2 or 5 add-on digits. 036000291452 becomes
    // 0036000291452, and a 14-digit text leaves its last two digits as the add-on.
    case 17: return {QLatin1Char('0') + stripped.left(12), stripped.mid(12)};
    case 13:
    case 15:
    // The same split for a 13-digit code: lengths 13, 15 and 18 leave an add-on of 0, 2 or 5
    // digits.
    case 18: return {stripped.left(13), stripped.mid(13)};
    default: return {};
    }
}

} // namespace

bool LoanBarcodeMatches(const QString& itemBarcode, const QString& scanned)
{
    // The whole code counts: all 13 digits, check digit included, and the
    // add-on where both have one.
    const TProductCode own = ProductCode(itemBarcode);
    const TProductCode read = ProductCode(scanned);
    // 0306406152 on one side and 9780306406157 on the other match, since both yield the same 13
    // digits. A missing add-on matches any add-on, but 51 and 52 differ.
    if (!own.main.isEmpty() && !read.main.isEmpty())
        return own.main == read.main && (own.addOn.isEmpty() || read.addOn.isEmpty() || own.addOn == read.addOn);
    // When either side is no product code, the texts must be equal apart from spaces, so dashes
    // and letter case count here.
    return WithoutSpaces(itemBarcode) == WithoutSpaces(scanned);
}

// --- Opening ---

void TfmLoanManager::SetShowHook(TShowHook hook)
{
    ShowHook() = std::move(hook);
}

bool TfmLoanManager::OpenForm(QWidget* owner, bool sortDate)
{
    TRootItem* root = CurrentRoot();
    if (!root)
        return false;
    TfmLoanManager manager(owner, root);
    // Has to happen before exec, because LoadSettings reads the flag on the first show.
    manager.SetSortDate(sortDate);
    return manager.exec() == QDialog::Accepted;
}

TfmLoanManager::TfmLoanManager(QWidget* owner, TRootItem* root)
    : QDialog(owner)
    , mRoot(root)
    , mHistoryList(std::make_unique<TLoanRefList>(nullptr, nullptr))
    , mLoanList(std::make_unique<TLoanRefList>(nullptr, nullptr))
{
    setObjectName(kFormName);
    setWindowTitle(QStringLiteral("Loan Manager"));
    setMinimumSize(900, 530);
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    TAppFonts::SetFonts(this);
    // The two loan lists already exist here; CreateList hands their pointers to the models.
    CreateControls();
    tiScanner.setInterval(kScannerPollMs);
    // The timer rests while Tick runs, so a slow tick is not entered a second time. The window may
    // have been closed meanwhile, hence the check before the restart.
    connect(&tiScanner, &QTimer::timeout, this, [this] {
        TScannerFacade* scanner = GlobalScannerFacade();
        tiScanner.stop();
        if (scanner)
            scanner->Tick();
        if (!mClosed)
            tiScanner.start();
    });
}

TfmLoanManager::~TfmLoanManager()
{
    *mAlive = false;
    // A window destroyed without passing through done still has to save its settings and release
    // the hot key, hook and scanner.
    if (!mClosed)
        FormClose();
    // The views go before the lists their models show.
    delete tlLoans;
    delete tlLoanHistory;
}

QTreeView* TfmLoanManager::CreateList(bool history)
{
    auto* view = new QTreeView(this);
    view->setObjectName(history ? QStringLiteral("tlLoanHistory") : QStringLiteral("tlLoans"));
    view->setRootIsDecorated(false);
    view->setUniformRowHeights(true);
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setTextElideMode(Qt::ElideRight);
    view->header()->setSectionsMovable(false);
    view->header()->setSectionsClickable(true);
    view->header()->setSortIndicatorShown(true);
    // The view is the model's parent, so deleting the view in the destructor takes the model along
    // before the loan list it shows.
    auto* model = new TLoanListModel(mRoot, history ? mHistoryList.get() : mLoanList.get(), history, view);
    view->setModel(model);
    if (history) {
        view->setAcceptDrops(true);
        view->setDragDropMode(QAbstractItemView::DropOnly);
        view->setDropIndicatorShown(true);
        // The zero timer lets the drop finish first. ReturnSelectedLoans refills both lists and
        // resets both models, which should not happen while the view is still handling the drop.
        model->onLoansDropped = [this] {
            // Only current loans, and only while some are selected.
            if (!SelectedLoans(false).empty())
                QTimer::singleShot(0, this, [this] { ReturnSelectedLoans(); });
        };
    } else {
        view->setDragEnabled(true);
        view->setDragDropMode(QAbstractItemView::DragOnly);
        view->setDefaultDropAction(Qt::MoveAction);
    }
    TMetaInfo* meta = mRoot->MetaInfo();
    for (int column = 0; column < TLoanListModel::kColumnCount; ++column) {
        // A column whose field is not in the meta information gets an empty caption.
        TDataField* field = meta ? meta->FieldList().FindFieldByID(model->ColumnTag(column)) : nullptr;
        model->SetColumnCaption(column, field ? field->ColumnName() : QString());
    }
    // Comes after the loop so that this text replaces whatever the loop set for column 1.
    model->SetColumnCaption(1, Text("strItemName", "Item"));
    connect(view->header(), &QHeaderView::sectionClicked, this,
            [this, history](int column) { ColumnHeaderClick(history, column); });
    connect(view->header(), &QHeaderView::sectionResized, this,
            [this, history](int column, int, int width) { MirrorColumnWidth(history, column, width); });
    connect(view, &QTreeView::doubleClicked, this, [this, history] { EditLoan(history); });
    // Setting a model gives the view a new selection model, so this connection must come after
    // setModel.
    connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { UpdateButtons(); });

    auto* edit = new QAction(QStringLiteral("Edit Loan"), view);
    auto* remove = new QAction(QStringLiteral("Remove Loan"), view);
    // Shown in the menu; the list takes the keys itself (Delete on release,
    // Ctrl+A is the view's own select-all).
    remove->setShortcut(QKeySequence(Qt::Key_Delete));
    auto* selectAll = new QAction(QStringLiteral("Select All"), view);
    selectAll->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    connect(edit, &QAction::triggered, this, [this, history] { EditLoan(history); });
    connect(remove, &QAction::triggered, this, [this, history] { RemoveLoans(history); });
    connect(selectAll, &QAction::triggered, view, [view] {
        view->setFocus();
        view->selectAll();
    });
    // Stays null for the history list, whose loans are already returned; the menu below then
    // leaves the entry out.
    QAction* returning = nullptr;
    if (history) {
        edit->setObjectName(QStringLiteral("miEditHistoryLoan"));
        remove->setObjectName(QStringLiteral("miRemoveHistoryLoan"));
        selectAll->setObjectName(QStringLiteral("miSelectAllHistory"));
        miEditHistoryLoan = edit;
        miRemoveHistoryLoan = remove;
        miSelectAllHistory = selectAll;
        mHistoryModel = model;
    } else {
        edit->setObjectName(QStringLiteral("miEditLoan"));
        remove->setObjectName(QStringLiteral("miRemoveLoan"));
        selectAll->setObjectName(QStringLiteral("miSelectAllLoans"));
        returning = new QAction(QStringLiteral("Return Loan"), view);
        returning->setObjectName(QStringLiteral("miReturnLoan"));
        connect(returning, &QAction::triggered, this, [this] { ReturnSelectedLoans(); });
        miEditLoan = edit;
        miRemoveLoan = remove;
        miReturnLoan = returning;
        miSelectAllLoans = selectAll;
        mLoansModel = model;
    }
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view, &QWidget::customContextMenuRequested, this, [this, view, edit, remove, returning, selectAll](QPoint at) {
        QMenu menu(this);
        menu.setObjectName(view->objectName() + QStringLiteral("Menu"));
        menu.addAction(edit);
        menu.setDefaultAction(edit);
        menu.addAction(remove);
        if (returning)
            menu.addAction(returning);
        menu.addSeparator();
        menu.addAction(selectAll);
        // Brings the entries' enabled state in line with the present selection before the menu
        // opens.
        UpdateButtons();
        menu.exec(view->viewport()->mapToGlobal(at));
    });
    // Lets eventFilter see the Delete key and focus changes of this list.
    view->installEventFilter(this);
    return view;
}

void TfmLoanManager::CreateControls()
{
    auto* layout = new QVBoxLayout(this);
    auto* toolBar = new QToolBar(this);
    toolBar->setObjectName(QStringLiteral("bmButtonBar"));
    cmdFilterEdit = new QLineEdit(toolBar);
    cmdFilterEdit->setObjectName(QStringLiteral("cmdFilterEdit"));
    cmdFilterEdit->setFixedWidth(137);
    toolBar->addWidget(cmdFilterEdit);
    cmdToggleFilter = toolBar->addAction(QStringLiteral("Filter On/Off"));
    cmdToggleFilter->setObjectName(QStringLiteral("cmdToggleFilter"));
    cmdToggleFilter->setCheckable(true);
    cmdToggleFilter->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_F));
    cmdHelp = toolBar->addAction(QStringLiteral("Help"));
    cmdHelp->setObjectName(QStringLiteral("cmdHelp"));
    cmdHelp->setShortcut(QKeySequence(Qt::Key_F1));
    cmdClose = toolBar->addAction(QStringLiteral("Close"));
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    layout->addWidget(toolBar);
    connect(cmdFilterEdit, &QLineEdit::returnPressed, this, [this] {
        // Enter in the box switches the filter on. setChecked does not emit triggered, so the
        // lists have to be refreshed here as well.
        cmdToggleFilter->setChecked(true);
        RefreshLists();
    });
    connect(cmdToggleFilter, &QAction::triggered, this, [this] { RefreshLists(); });
    connect(cmdHelp, &QAction::triggered, this, [] {
        if (dmGlobal)
            dmGlobal->ShowHelpTopic(QStringLiteral("loan-manager"), QStringLiteral("manager"));
    });
    connect(cmdClose, &QAction::triggered, this, [this] { close(); });

    auto* choice = new QHBoxLayout;
    choice->addWidget(new QLabel(QStringLiteral("I would like to:"), this));
    rbLoan = new QRadioButton(QStringLiteral("&Loan an item"), this);
    rbLoan->setObjectName(QStringLiteral("rbLoan"));
    rbReturn = new QRadioButton(QStringLiteral("&Return an item"), this);
    rbReturn->setObjectName(QStringLiteral("rbReturn"));
    rbLoan->setChecked(true);
    choice->addWidget(rbLoan);
    choice->addWidget(rbReturn);
    choice->addStretch(1);
    laScannerStatus = new QLabel(this);
    laScannerStatus->setObjectName(QStringLiteral("laScannerStatus"));
    laScannerStatus->setCursor(Qt::PointingHandCursor);
    laScannerStatus->setTextFormat(Qt::RichText);
    choice->addWidget(laScannerStatus);
    btFindScanner = new QPushButton(QStringLiteral("Other"), this);
    btFindScanner->setObjectName(QStringLiteral("btFindScanner"));
    btFindScanner->setToolTip(QStringLiteral("Find Scanner"));
    btWebCam = new QPushButton(QStringLiteral("Webcam"), this);
    btWebCam->setObjectName(QStringLiteral("btWebCam"));
    choice->addWidget(btFindScanner);
    choice->addWidget(btWebCam);
    layout->addLayout(choice);
    // One connection is enough: the two radio buttons exclude each other, so choosing either one
    // toggles rbLoan.
    connect(rbLoan, &QRadioButton::toggled, this, [this] { UpdateButtons(); });
    connect(btFindScanner, &QPushButton::clicked, this, [this] { FindScannerClick(); });
    connect(btWebCam, &QPushButton::clicked, this, [this] {
        if (TScannerFacade* scanner = GlobalScannerFacade())
            scanner->ConnectScanner(stWebcam);
        UpdateScannerStatus();
    });
    connect(laScannerStatus, &QLabel::linkActivated, this, [] {
        QDesktopServices::openUrl(QUrl(ServiceBase(TServiceHost::MakerSite) + QStringLiteral("/barcode-scanner.php")));
    });

    pcLoans = new QStackedWidget(this);
    pcLoans->setObjectName(QStringLiteral("pcLoans"));
    tsLoan = new QWidget(pcLoans);
    tsLoan->setObjectName(QStringLiteral("tsLoan"));
    auto* loanRow = new QHBoxLayout(tsLoan);
    edLoanBarcode = new QLineEdit(tsLoan);
    edLoanBarcode->setObjectName(QStringLiteral("edLoanBarcode"));
    cbLoanLoaners = new QComboBox(tsLoan);
    cbLoanLoaners->setObjectName(QStringLiteral("cbLoanLoaners"));
    cbLoanLoaners->setEditable(true);
    cbLoanLoaners->setInsertPolicy(QComboBox::NoInsert);
    cbLoanLoaners->setMinimumWidth(160);
    dpDueDate = new QDateEdit(tsLoan);
    dpDueDate->setObjectName(QStringLiteral("dpDueDate"));
    dpDueDate->setCalendarPopup(true);
    seDueDays = new QSpinBox(tsLoan);
    seDueDays->setObjectName(QStringLiteral("seDueDays"));
    seDueDays->setRange(0, 99999);
    btLoan = new QPushButton(QStringLiteral("Loan"), tsLoan);
    btLoan->setObjectName(QStringLiteral("btLoan"));
    const auto addLabelled = [](QHBoxLayout* row, const QString& caption, QWidget* control) {
        auto* label = new QLabel(caption, control->parentWidget());
        label->setBuddy(control);
        row->addWidget(label);
        row->addWidget(control);
    };
    addLabelled(loanRow, QStringLiteral("&Barcode:"), edLoanBarcode);
    addLabelled(loanRow, QStringLiteral("Loaned &To:"), cbLoanLoaners);
    addLabelled(loanRow, QStringLiteral("&Due Date:"), dpDueDate);
    addLabelled(loanRow, QStringLiteral("Loan &Period:"), seDueDays);
    loanRow->addWidget(new QLabel(QStringLiteral("Days"), tsLoan));
    loanRow->addWidget(btLoan);
    tsReturn = new QWidget(pcLoans);
    tsReturn->setObjectName(QStringLiteral("tsReturn"));
    auto* returnRow = new QHBoxLayout(tsReturn);
    edReturnBarcode = new QLineEdit(tsReturn);
    edReturnBarcode->setObjectName(QStringLiteral("edReturnBarcode"));
    btReturn = new QPushButton(QStringLiteral("Return"), tsReturn);
    btReturn->setObjectName(QStringLiteral("btReturn"));
    addLabelled(returnRow, QStringLiteral("B&arcode:"), edReturnBarcode);
    returnRow->addWidget(btReturn);
    returnRow->addStretch(1);
    pcLoans->addWidget(tsLoan);
    pcLoans->addWidget(tsReturn);
    layout->addWidget(pcLoans);
    // Enter in a barcode box presses its page's button; nothing else is a
    // default button (Enter in the filter box must not press Loan).
    for (QPushButton* button : findChildren<QPushButton*>())
        button->setAutoDefault(false);
    connect(edLoanBarcode, &QLineEdit::returnPressed, this, [this] { btLoanClick(); });
    connect(edReturnBarcode, &QLineEdit::returnPressed, this, [this] { btReturnClick(); });
    connect(btLoan, &QPushButton::clicked, this, [this] { btLoanClick(); });
    connect(btReturn, &QPushButton::clicked, this, [this] { btReturnClick(); });
    connect(edLoanBarcode, &QLineEdit::textChanged, this, [this] { UpdateButtons(); });
    connect(edReturnBarcode, &QLineEdit::textChanged, this, [this] { UpdateButtons(); });
    connect(cbLoanLoaners, &QComboBox::currentTextChanged, this, [this] { UpdateButtons(); });
    connect(cbLoanLoaners, qOverload<int>(&QComboBox::activated), this, [this] { LoanerComboClosed(); });
    connect(dpDueDate, &QDateEdit::dateChanged, this, [this] { UpdateButtons(); });
    connect(seDueDays, qOverload<int>(&QSpinBox::valueChanged), this, [this] { DueDaysChanged(); });
    cbLoanLoaners->installEventFilter(this);

    tlLoans = CreateList(false);
    tlLoanHistory = CreateList(true);
    pnSplitter = new QSplitter(Qt::Vertical, this);
    pnSplitter->setObjectName(QStringLiteral("pnLoanHistory"));
    auto* top = new QWidget(pnSplitter);
    auto* topLayout = new QVBoxLayout(top);
    topLayout->setContentsMargins(0, 0, 0, 0);
    topLayout->addWidget(new QLabel(QStringLiteral("Current Loans:"), top));
    tlLoans->setParent(top);
    topLayout->addWidget(tlLoans);
    auto* bottom = new QWidget(pnSplitter);
    auto* bottomLayout = new QVBoxLayout(bottom);
    bottomLayout->setContentsMargins(0, 0, 0, 0);
    // A label without a buddy shows an ampersand as written, so the doubled one is reduced to a
    // single one.
    bottomLayout->addWidget(
        new QLabel(QStringLiteral("Loan History: (drag && drop your loans to this list to return them)").replace(
                       QStringLiteral("&&"), QStringLiteral("&")),
                   bottom));
    tlLoanHistory->setParent(bottom);
    bottomLayout->addWidget(tlLoanHistory);
    pnSplitter->addWidget(top);
    pnSplitter->addWidget(bottom);
    layout->addWidget(pnSplitter, 1);

    auto* statusBar = new QStatusBar(this);
    statusBar->setObjectName(QStringLiteral("sbLoans"));
    pnStatus = new QLabel(statusBar);
    pnStatus->setObjectName(QStringLiteral("pnStatus"));
    pnFilter = new QLabel(statusBar);
    pnFilter->setObjectName(QStringLiteral("pnFilter"));
    statusBar->addWidget(pnStatus, 1);
    statusBar->addPermanentWidget(pnFilter);
    layout->addWidget(statusBar);

    // Filled after the combo's signals are connected. The index of -1 and the empty text then make
    // the window start with no loaner chosen, which keeps the Loan button disabled.
    if (mRoot->LoanerList()) {
        TLookupListEntries entries;
        mRoot->LoanerList()->ListAllWithCommandItem(entries, MetaFieldID::dfLoaner, false, 1);
        TfmDataItemBase::FillTcxCombo(cbLoanLoaners, entries);
        cbLoanLoaners->setCurrentIndex(-1);
        cbLoanLoaners->setEditText(QString());
    }
}

// --- Showing and closing ---

void TfmLoanManager::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Later show events must not load the settings again, as that would throw away changes made in
    // the open window.
    if (mShown)
        return;
    mShown = true;
    FormShow();
    if (ShowHook()) {
        std::weak_ptr<bool> alive = mAlive;
        // The zero timer runs the hook from the event loop, after the show event has been handled.
        // The window could be gone by then, so the flag is checked first.
        QTimer::singleShot(0, this, [this, alive] {
            if (!alive.expired() && *alive.lock() && ShowHook())
                ShowHook()(*this);
        });
    }
}

void TfmLoanManager::FormShow()
{
    // The order matters: the settings supply the sort columns and orders, the two sort calls on
    // the still empty lists set the header arrows, and RefreshLists then fills and sorts the lists
    // by them.
    LoadSettings();
    SortLoanList(false, mSortColumnLoans);
    SortLoanList(true, mSortColumnHistory);
    RefreshLists();
    UpdateButtons();
    UpdateScannerStatus();
    RegisterHotKey();
    if (!mWedgeHook) {
        mWedgeHook = std::make_unique<TAppKeyboardHook>();
        mWedgeHook->Install([this](const THookedKey& key) { return WedgeKey(key); });
    }
    miEditLoan->setText(QStringLiteral("%1       %2").arg(QStringLiteral("Edit Loan"), QStringLiteral("Dbl Click")));
    miEditHistoryLoan->setText(QStringLiteral("%1        %2").arg(QStringLiteral("Edit Loan"), QStringLiteral("Dbl Click")));
    if (TPhoneScannerClient* phone = GlobalPhoneScanner()) {
        // Ends an earlier phone connection before this window connects with its own callback, so
        // phone barcodes arrive here while the window is open.
        phone->Disconnect();
        std::weak_ptr<bool> alive = mAlive;
        phone->Connect(
            [this, alive] {
                if (!alive.expired() && *alive.lock())
                    PhoneBarcodeReceived();
            },
            {});
    }
    (pcLoans->currentWidget() == tsReturn ? edReturnBarcode : edLoanBarcode)->setFocus();
}

void TfmLoanManager::done(int result)
{
    // Sets mClosed through FormClose, so the destructor does not save and release a second time.
    if (!mClosed)
        FormClose();
    QDialog::done(result);
}

void TfmLoanManager::FormClose()
{
    // Set first, because WedgeKey and the timer handler look at it and must stop working while the
    // rest is taken down.
    mClosed = true;
    if (TPhoneScannerClient* phone = GlobalPhoneScanner())
        phone->Disconnect();
    // A window that was not shown has not loaded its settings; saving then would overwrite the
    // stored ones with starting values.
    if (mShown)
        SaveSettings();
    if (mHotKey)
        mHotKey->Unregister();
    mHotkeyRegistered = false;
    if (mWedgeHook)
        mWedgeHook->Remove();
    tiScanner.stop();
    if (TScannerFacade* scanner = GlobalScannerFacade()) {
        // The webcam is the one scanner disconnected on closing. For the others the window just
        // ends its scan and takes back its callback.
        scanner->DisconnectScanner(stWebcam);
        scanner->SetScanning(this, false);
        // The callback named this window: the main window sets its own again.
        scanner->SetCallBack({});
    }
}

void TfmLoanManager::LoadSettings()
{
    const QString root = Prefs ? Prefs->RegistryRoot() + QLatin1Char('/') : QString();
    TFormPlacement::RestorePlacement(this, root + kFormName);
    // These values apply when there is no preferences object; otherwise the stored ones replace
    // them, with the same numbers as fallbacks.
    int sortOrderLoans = 1;
    int sortColumnLoans = 3;
    int sortOrderHistory = -1;
    int sortColumnHistory = 3;
    int page = 0;
    int period = kDefaultLoanPeriod;
    int historyHeight = kDefaultHistoryHeight;
    if (Prefs) {
        TRegistryIniFile& ini = Prefs->Ini();
        for (int column = 0; column < TLoanListModel::kColumnCount; ++column) {
            const int width = ini.ReadInteger(kSection, QStringLiteral("Col%1Width").arg(column),
                                              tlLoans->header()->sectionSize(column));
            // Blocks MirrorColumnWidth while both headers are set by hand; otherwise each resize
            // would trigger another on the opposite list.
            mFirstSized = true;
            tlLoans->header()->resizeSection(column, width);
            tlLoanHistory->header()->resizeSection(column, width);
            mFirstSized = false;
        }
        sortOrderLoans = ini.ReadInteger(kSection, QStringLiteral("Sort Order Loans"), 1);
        sortColumnLoans = ini.ReadInteger(kSection, QStringLiteral("Sort Column Loans"), 3);
        sortOrderHistory = ini.ReadInteger(kSection, QStringLiteral("Sort Order History"), -1);
        sortColumnHistory = ini.ReadInteger(kSection, QStringLiteral("Sort Column History"), 3);
        // Despite its key, this value is the page index that SaveSettings takes from pcLoans: 0 is
        // the loan page, and any other number opens the return page.
        page = ini.ReadInteger(kSection, QStringLiteral("Loan Column"), 0);
        period = Prefs->DefaultLoanPeriod();
        historyHeight = ini.ReadInteger(kFormName + QStringLiteral("\\pnLoanHistory"), QStringLiteral("Height"),
                                        kDefaultHistoryHeight);
    }
    // Any stored value except -1 counts as ascending. The order must be exactly 1 or -1, because
    // SortByBarcode multiplies by it and a header click negates it.
    mSortOrderLoans = sortOrderLoans == -1 ? -1 : 1;
    mSortColumnLoans = sortColumnLoans;
    mSortOrderHistory = sortOrderHistory == -1 ? -1 : 1;
    mSortColumnHistory = sortColumnHistory;
    // Opening the window sorted by date overrides the stored sorting of both lists with column 3
    // ascending. SaveSettings later stores that choice as well.
    if (mSortDate) {
        mSortColumnLoans = 3;
        mSortColumnHistory = 3;
        mSortOrderLoans = 1;
        mSortOrderHistory = 1;
    }
    (page == 0 ? rbLoan : rbReturn)->setChecked(true);
    // The spin box's change sets the due date; set it even when unchanged.
    seDueDays->setValue(period);
    DueDaysChanged();
    // Leaves at least 200 for the current loans. With a splitter height of 300 and a history of
    // 225 the total becomes 425, the sizes are 200 and 225, and the splitter scales them to the
    // room it has.
    const int total = std::max(pnSplitter->height(), historyHeight + 200);
    pnSplitter->setSizes({total - historyHeight, historyHeight});
}

void TfmLoanManager::SaveSettings()
{
    const QString root = Prefs ? Prefs->RegistryRoot() + QLatin1Char('/') : QString();
    TFormPlacement::SavePlacement(this, root + kFormName);
    if (!Prefs)
        return;
    TRegistryIniFile& ini = Prefs->Ini();
    // The widths of the current list serve for both, since MirrorColumnWidth carries a change in
    // one header over to the other.
    for (int column = 0; column < TLoanListModel::kColumnCount; ++column)
        ini.WriteInteger(kSection, QStringLiteral("Col%1Width").arg(column), tlLoans->header()->sectionSize(column));
    ini.WriteInteger(kSection, QStringLiteral("Sort Order Loans"), mSortOrderLoans);
    ini.WriteInteger(kSection, QStringLiteral("Sort Column Loans"), mSortColumnLoans);
    ini.WriteInteger(kSection, QStringLiteral("Sort Order History"), mSortOrderHistory);
    ini.WriteInteger(kSection, QStringLiteral("Sort Column History"), mSortColumnHistory);
    ini.WriteInteger(kSection, QStringLiteral("Loan Column"), pcLoans->currentIndex());
    const QList<int> sizes = pnSplitter->sizes();
    // A history pane dragged shut has size 0 and is not stored, so the earlier height is used next
    // time.
    if (sizes.size() == 2 && sizes.at(1) > 0)
        ini.WriteInteger(kFormName + QStringLiteral("\\pnLoanHistory"), QStringLiteral("Height"), sizes.at(1));
    // The days left in the spin box become the default loan period, which the single loan dialog
    // also reads for new loans.
    Prefs->SetDefaultLoanPeriod(seDueDays->value());
    Prefs->Store();
}

// --- Buttons and filter ---

bool TfmLoanManager::LoanPageActive() const
{
    return pcLoans->currentWidget() == tsLoan;
}

void TfmLoanManager::UpdateButtons()
{
    // The page follows the radio buttons here, so setting a radio button is enough to switch
    // pages.
    pcLoans->setCurrentWidget(rbReturn->isChecked() ? tsReturn : tsLoan);
    const bool loaner = cbLoanLoaners->currentIndex() > 0 || !cbLoanLoaners->currentText().trimmed().isEmpty();
    // The due date must lie after today. A loan period of 0 days sets it to today and therefore
    // disables the button, even with a barcode and a loaner given.
    btLoan->setEnabled(!edLoanBarcode->text().trimmed().isEmpty() && loaner
                       && dpDueDate->date() > QDate::currentDate());
    btReturn->setEnabled(!edReturnBarcode->text().trimmed().isEmpty());
    miEditLoan->setEnabled(SelectedLoans(false).size() == 1);
    miEditHistoryLoan->setEnabled(SelectedLoans(true).size() == 1);
    miReturnLoan->setEnabled(!SelectedLoans(false).empty());
    UpdateFilterStatus();
}

// A filter that is switched on without any text shows just the leading word, since such a filter
// lets all loans through.
void TfmLoanManager::UpdateFilterStatus()
{
    QString text = Text("strFilter", "Filter: ");
    const QString filter = cmdFilterEdit->text();
    if (!cmdToggleFilter->isChecked())
        text += QLatin1Char('[') + Text("strFilterTextNone", "None") + QLatin1Char(']');
    else if (!filter.isEmpty())
        text += QLatin1Char('[') + Text("strFilterText", "Text: ") + filter + QLatin1Char(']');
    pnFilter->setText(text);
}

void TfmLoanManager::DueDaysChanged()
{
    // The link runs one way: days set the date, but a date picked by hand leaves the days as they
    // are. On 1 March, 21 days give 22 March.
    dpDueDate->setDate(QDate::currentDate().addDays(seDueDays->value()));
    // Called directly because the date edit sends no signal when the new date equals the old one.
    UpdateButtons();
}

void TfmLoanManager::LoanerComboClosed()
{
    TfmDataItemBase::CloseUpInTcxComboWithCommand(this, cbLoanLoaners, MetaFieldID::dfLoaner);
    UpdateButtons();
}

bool TfmLoanManager::PassesFilter(TLoanInfo* loan) const
{
    const QString filter = cmdFilterEdit->text();
    if (!cmdToggleFilter->isChecked() || filter.isEmpty() || !loan)
        return true;
    // A filter that is a valid barcode is tried against the item's barcode first. Without a match
    // the title and loaner are still searched, so a number inside a title is found too.
    if (mRoot->IsValidBarcode(filter) && loan->Item()) {
        QString barcode = StripISBN(loan->Item()->Barcode(), true);
        QString wanted = StripISBN(filter, true);
        // Codes of comparable length are compared as they are. Otherwise the longer one is brought
        // down to ten characters: barcode 9780306406157 becomes 0306406152 and matches that
        // filter. Contains accepts a partial code as well.
        if ((barcode.size() > 10 && wanted.size() > 10) || barcode.size() == wanted.size()) {
            if (barcode.contains(wanted, Qt::CaseInsensitive))
                return true;
        } else {
            if (barcode.size() > 10)
                barcode = ISBN13To10(barcode);
            if (wanted.size() > 10)
                wanted = ISBN13To10(wanted);
            if (barcode.contains(wanted, Qt::CaseInsensitive))
                return true;
        }
    }
    if (loan->Title().contains(filter, Qt::CaseInsensitive))
        return true;
    TPersonLookupItem* loaner = loan->Loaner();
    // A loan without a loaner can pass through its barcode or title alone.
    if (!loaner)
        return false;
    return loaner->SortName().contains(filter, Qt::CaseInsensitive)
        || loaner->DisplayName().contains(filter, Qt::CaseInsensitive);
}

// --- The lists ---

void TfmLoanManager::RefreshLists()
{
    // Both lists are filled before the models are reset, as the views read them again after a
    // reset. The buttons come last because they depend on the selection.
    FillLoanList();
    FillHistoryList();
    RedrawLists();
    UpdateButtons();
}

void TfmLoanManager::RedrawLists()
{
    mLoansModel->Reset();
    mHistoryModel->Reset();
}

// Takes the loans with return date 0, while FillHistoryList takes those with any other date, so a
// loan appears in one list at most.
void TfmLoanManager::FillLoanList()
{
    mLoanList->Clear();
    TDataList& loans = mRoot->LoanList();
    for (int i = 0; i < loans.Count(); ++i)
        if (auto* loan = dynamic_cast<TLoanInfo*>(loans.getItem(i)); loan && loan->ReturnDate() == 0 && PassesFilter(loan))
            mLoanList->Add(loan);
    SortList(false);
}

void TfmLoanManager::FillHistoryList()
{
    mHistoryList->Clear();
    TDataList& loans = mRoot->LoanList();
    for (int i = 0; i < loans.Count(); ++i)
        if (auto* loan = dynamic_cast<TLoanInfo*>(loans.getItem(i)); loan && loan->ReturnDate() != 0 && PassesFilter(loan))
            mHistoryList->Add(loan);
    SortList(true);
}

void TfmLoanManager::SortByBarcode(TLoanRefList& list, int order) const
{
    TDataField* field = mRoot->MetaInfo() ? mRoot->MetaInfo()->FieldList().FindFieldByID(mRoot->getBarcodeFieldID())
                                          : nullptr;
    // One key per loan, not two texts per comparison.
    struct TKeyed {
        QCollatorSortKey key;
        TLoanInfo* loan;
    };
    std::vector<TKeyed> keyed;
    keyed.reserve(std::size_t(list.Count()));
    for (int i = 0; i < list.Count(); ++i) {
        TLoanInfo* loan = list.getItem(i);
        // A loan without an item, or a root without a barcode field, gives an empty text, so such
        // loans still get a key and stay in the list.
        const QString text = loan->Item() && field ? loan->Item()->getValueAsString(field, true) : QString();
        keyed.push_back({TextLocaleSortKey(text), loan});
    }
    std::stable_sort(keyed.begin(), keyed.end(), [order](const TKeyed& a, const TKeyed& b) {
        if (a.loan == b.loan)
            return false;
        // Multiplying by -1 reverses the comparison for a descending sort, while the tie-break
        // below stays outside it.
        const int result = a.key.compare(b.key) * order;
        if (result != 0)
            return result < 0;
        // Equal barcodes by loan id, ascending whatever the order.
        return a.loan->Id() < b.loan->Id();
    });
    list.Clear();
    for (const TKeyed& entry : keyed)
        list.Add(entry.loan);
}

void TfmLoanManager::SortList(bool history)
{
    TLoanRefList& list = history ? *mHistoryList : *mLoanList;
    const int column = history ? mSortColumnHistory : mSortColumnLoans;
    const int order = history ? mSortOrderHistory : mSortOrderLoans;
    // The column may come from stored settings. One outside the table leaves the list in the order
    // the root keeps its loans.
    if (column < 0 || column >= TLoanListModel::kColumnCount)
        return;
    const int field = (history ? mHistoryModel : mLoansModel)->ColumnTag(column);
    if (column == 0)
        SortByBarcode(list, order);
    else
        list.SortOnID(field, order);
    // Splitting into two groups keeps the order inside each. Sorted descending, the due dates 3
    // May, none and 5 May end up as 5 May, 3 May, none.
    if (field == MetaFieldID::dfDueDate) {
        // Loans without a due date come last, whichever way the column sorts.
        std::vector<TLoanInfo*> dated;
        std::vector<TLoanInfo*> undated;
        for (int i = 0; i < list.Count(); ++i)
            (list.getItem(i)->DueDate() == 0 ? undated : dated).push_back(list.getItem(i));
        list.Clear();
        for (TLoanInfo* loan : dated)
            list.Add(loan);
        for (TLoanInfo* loan : undated)
            list.Add(loan);
    }
}

// Sorts the list and sets the header arrow but does not redraw the rows, so callers follow it with
// RedrawLists or RefreshLists. An invalid column changes nothing.
void TfmLoanManager::SortLoanList(bool history, int column)
{
    if (column < 0 || column >= TLoanListModel::kColumnCount)
        return;
    (history ? mSortColumnHistory : mSortColumnLoans) = column;
    SortList(history);
    const int order = history ? mSortOrderHistory : mSortOrderLoans;
    (history ? tlLoanHistory : tlLoans)
        ->header()
        ->setSortIndicator(column, order == 1 ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void TfmLoanManager::ColumnHeaderClick(bool history, int column)
{
    int& sortColumn = history ? mSortColumnHistory : mSortColumnLoans;
    int& sortOrder = history ? mSortOrderHistory : mSortOrderLoans;
    // A click on the sorted column flips the order, and another column starts ascending. Sorting
    // by column 3 ascending, a click on 3 gives -1, a second gives 1, and a click on 2 gives 1.
    sortOrder = sortColumn == column ? -sortOrder : 1;
    sortColumn = column;
    SortLoanList(history, column);
    RedrawLists();
    UpdateButtons();
}

void TfmLoanManager::MirrorColumnWidth(bool fromHistory, int column, int width)
{
    // Resizing the other header sends its own signal back here. The flag ends that echo after one
    // step, and LoadSettings uses it for the same purpose.
    if (mFirstSized)
        return;
    mFirstSized = true;
    (fromHistory ? tlLoans : tlLoanHistory)->header()->resizeSection(column, width);
    mFirstSized = false;
}

std::vector<TLoanInfo*> TfmLoanManager::SelectedLoans(bool history) const
{
    std::vector<TLoanInfo*> loans;
    QTreeView* view = history ? tlLoanHistory : tlLoans;
    TLoanListModel* model = history ? mHistoryModel : mLoansModel;
    if (!view || !model)
        return loans;
    QModelIndexList rows = view->selectionModel()->selectedRows();
    // Qt does not promise an order for selected rows. Sorting them makes the first loan the
    // topmost one, which is the one EditLoan opens.
    std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    for (const QModelIndex& index : rows)
        if (TLoanInfo* loan = model->Loan(index.row()))
            loans.push_back(loan);
    return loans;
}

void TfmLoanManager::SelectLoans(bool history, const TLoanRefList& loans)
{
    QTreeView* view = history ? tlLoanHistory : tlLoans;
    TLoanListModel* model = history ? mHistoryModel : mLoansModel;
    view->setFocus();
    view->clearSelection();
    QItemSelection selection;
    int first = -1;
    for (int i = 0; i < loans.Count(); ++i) {
        const int row = model->RowOf(static_cast<TLoanInfo*>(loans.getItem(i)));
        // A loan the filter hides has no row and is passed over, so fewer loans may be selected
        // than were handed in.
        if (row < 0)
            continue;
        if (first < 0)
            first = row;
        selection.select(model->index(row, 0), model->index(row, TLoanListModel::kColumnCount - 1));
    }
    // The rows are gathered first and selected in one call, so the buttons are updated once rather
    // than for each loan.
    view->selectionModel()->select(selection, QItemSelectionModel::Select);
    if (first >= 0) {
        // Moves the current row without touching the selection that was just made.
        view->selectionModel()->setCurrentIndex(model->index(first, 0), QItemSelectionModel::NoUpdate);
        view->scrollTo(model->index(first, 0));
    }
}

// --- Barcodes ---

void TfmLoanManager::btLoanClick()
{
    // Enter in the barcode box calls this directly, past the button, so the button's conditions
    // (loaner given, due date after today) must be checked here too.
    if (!btLoan->isEnabled() || edLoanBarcode->text().trimmed().isEmpty())
        return;
    HandleBarcodes({edLoanBarcode->text().trimmed()});
    edLoanBarcode->clear();
    // HandleBarcodes may have moved the focus to a list; it returns here for the next code.
    edLoanBarcode->setFocus();
}

void TfmLoanManager::btReturnClick()
{
    if (!btReturn->isEnabled() || edReturnBarcode->text().trimmed().isEmpty())
        return;
    HandleBarcodes({edReturnBarcode->text().trimmed()});
    edReturnBarcode->clear();
    edReturnBarcode->setFocus();
}

void TfmLoanManager::HandleBarcodes(const QStringList& barcodes)
{
    TLoanRefList result(nullptr, nullptr);
    for (const QString& barcode : barcodes)
        HandleBarcode(barcode, result);
    // The lists are refreshed once after all codes, and also when no loan changed.
    RefreshLists();
    if (result.Count() == 0)
        return;
    // New loans show up in the current list and returned ones in the history. That list is
    // switched to column 3 ascending, replacing the user's sorting, before the affected loans are
    // selected.
    const bool history = !LoanPageActive();
    (history ? mSortColumnHistory : mSortColumnLoans) = 3;
    (history ? mSortOrderHistory : mSortOrderLoans) = 1;
    SortLoanList(history, 3);
    RedrawLists();
    SelectLoans(history, result);
}

std::vector<TDataItem*> TfmLoanManager::FindItemsByBarcode(const QString& barcode) const
{
    std::vector<TDataItem*> items;
    TMainDataList* list = mRoot->ItemList();
    if (!list)
        return items;
    const QString scanned = WithoutSpaces(barcode);
    // A blank code finds nothing, and items without a barcode are skipped below, so two empty
    // texts do not count as a match.
    if (scanned.isEmpty())
        return items;
    for (TDataItem* item : *list) {
        if (!item)
            continue;
        const QString own = item->Barcode();
        if (!own.isEmpty() && LoanBarcodeMatches(own, scanned))
            items.push_back(item);
    }
    return items;
}

void TfmLoanManager::HandleBarcode(const QString& barcode, TLoanRefList& result)
{
    const std::vector<TDataItem*> items = FindItemsByBarcode(barcode);
    if (items.empty()) {
        ShowInfoMessage(FormatMessageTemplate(Text("strNoItemsFound", "No items found with barcode %s"), {barcode}));
        return;
    }
    if (LoanPageActive()) {
        // Lends the first matching item that is not out. With two copies under one barcode, the
        // first scan lends one, the second lends the other, and a third gets the message after the
        // loop.
        for (TDataItem* item : items) {
            auto* current = dynamic_cast<TLoanInfo*>(item->LoanInfo());
            if (current && current->state() != lsReturned)
                continue;
            auto owned = std::make_unique<TLoanInfo>(mRoot, &mRoot->LoanList());
            // The plain pointer stays usable after the root's loan list takes ownership, since
            // moving the unique_ptr does not move the loan.
            TLoanInfo* loan = owned.get();
            loan->SetLoaner(dynamic_cast<TPersonLookupItem*>(
                TfmDataItemBase::getLookupItemFromTcxCombo(cbLoanLoaners, mRoot->LoanerList())));
            loan->SetLoanDate(Today());
            mRoot->LoanList().AddOwned(std::move(owned));
            item->AddLoan(loan);
            // Set after the loan date, because the due date is kept as a number of days from it.
            loan->SetDueDate(ToTDateTime(dpDueDate->date()));
            result.Add(loan);
            return;
        }
        ShowInfoMessage(FormatMessageTemplate(Text("strNoItemsToLoan", "All items with barcode %s are loaned already"),
                                              {barcode}));
        return;
    }
    const std::unordered_set<const TDataItem*> found(items.begin(), items.end());
    // Returning covers the open loans of all items with this barcode. They are collected first, so
    // Return is not called while the root's list is being walked.
    std::vector<TLoanInfo*> open;
    TDataList& loans = mRoot->LoanList();
    for (int i = 0; i < loans.Count(); ++i)
        if (auto* loan = dynamic_cast<TLoanInfo*>(loans.getItem(i)); loan && loan->ReturnDate() == 0 && found.count(loan->Item()))
            open.push_back(loan);
    // One moment is taken for the whole batch, so the loans share the same return date.
    const TDateTime now = NowDateTime();
    for (TLoanInfo* loan : open) {
        loan->Return(now);
        result.Add(loan);
    }
}

void TfmLoanManager::ProcessScannerBarcodes()
{
    TScannerFacade* scanner = GlobalScannerFacade();
    if (!scanner || scanner->Barcodes().isEmpty())
        return;
    // The codes are copied and the scanner's list emptied before they are handled. HandleBarcodes
    // may show a message, and a callback arriving meanwhile would otherwise process the same codes
    // again.
    const QStringList barcodes = scanner->Barcodes();
    scanner->Barcodes().clear();
    HandleBarcodes(barcodes);
    if (Prefs && Prefs->BarcodeSound())
        QApplication::beep();
}

void TfmLoanManager::PhoneBarcodeReceived()
{
    TPhoneScannerClient* phone = GlobalPhoneScanner();
    if (!phone)
        return;
    const QString barcode = phone->ScannedBarcode();
    // Cleared before handling for the same reason as with the scanner: a second notice must not
    // find the old code.
    phone->ClearBarcode();
    if (!barcode.trimmed().isEmpty())
        HandleBarcodes({barcode.trimmed()});
}

// --- Scanners ---

void TfmLoanManager::RegisterHotKey()
{
    if (!mHotKey)
        mHotKey = std::make_unique<TAppHotKey>();
    // A key that is still registered is kept, so ResumeScanning may call this at any time without
    // registering it twice.
    mHotkeyRegistered = mHotKey->IsRegistered()
        || mHotKey->Register(this, kHotKeyId, QKeySequence(Qt::ALT | Qt::Key_F10), [this](int) { HotKeyPressed(); });
}

void TfmLoanManager::HotKeyPressed()
{
    TScannerFacade* scanner = GlobalScannerFacade();
    // The key is ignored unless this window is the active one, so a dialog in front of it does not
    // start a scan here.
    if (!scanner || !isActiveWindow())
        return;
    scanner->StartWedgeScan(this);
    UpdateScannerStatus();
}

bool TfmLoanManager::WedgeKey(const THookedKey& key)
{
    TScannerFacade* scanner = GlobalScannerFacade();
    // Keys are left alone unless a scan for this window is running, so normal typing is not
    // affected.
    if (mClosed || !scanner || !scanner->IsScanning(this))
        return false;
    // Enter ends the scan. Its release is claimed too while the scan still runs, but the press
    // clears the scanning state before decoding, so later keys pass through.
    if (key.key == Qt::Key_Return || key.key == Qt::Key_Enter) {
        if (key.pressed) {
            scanner->SetScanning(this, false);
            QString error;
            // A failed decode is dropped without a message.
            if (scanner->GoCat(error) && !scanner->Connected())
                ProcessScannerBarcodes();
        }
        return true;
    }
    // Keys without a printable character, such as Shift or the arrows, are not part of the code
    // and are left to the program.
    if (key.text.isEmpty() || !key.text.at(0).isPrint())
        return false;
    // Press and release are both claimed, but the character is added on the press alone, so it
    // enters the code once. The mask keeps the low byte: the digit 0, code 48, passes unchanged.
    if (key.pressed)
        scanner->AddCatPoop(char(key.text.at(0).unicode() & 0xFF));
    return true;
}

void TfmLoanManager::UpdateScannerStatus()
{
    TScannerFacade* scanner = GlobalScannerFacade();
    QString status;
    // Polling runs only while a scanner is connected; without one the timer is stopped and no
    // callback is set here.
    if (!scanner || !scanner->Connected()) {
        status = Text("strNoScanner", "No scanner found");
        tiScanner.stop();
    } else {
        status = FormatMessageTemplate(Text("strScanner", "Scanner: %s"), {ScannerName(scanner->ScannerType())});
        std::weak_ptr<bool> alive = mAlive;
        scanner->SetCallBack([this, alive] {
            if (!alive.expired() && *alive.lock())
                ProcessScannerBarcodes();
        });
        tiScanner.start();
    }
    // The label shows rich text, so the status is escaped before it becomes the link's caption; a
    // scanner name with special characters would otherwise be read as formatting.
    laScannerStatus->setText(QStringLiteral("<a href=\"scanner\">%1</a>").arg(status.toHtmlEscaped()));
    pnStatus->setText(status);
}

void TfmLoanManager::FindScannerClick()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Keeps a poll from reaching the scanner while it is being set up again. UpdateScannerStatus
    // restarts the timer if a scanner was found.
    tiScanner.stop();
    pnStatus->setText(Text("strFindingScanner", "Looking for a scanner..."));
    // Paints the new status text before the search holds up the window. User input is left out, so
    // a second click is not handled in the middle.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    if (TScannerFacade* scanner = GlobalScannerFacade()) {
        scanner->Init();
        scanner->Connect();
    }
    UpdateScannerStatus();
    UpdateButtons();
    QApplication::restoreOverrideCursor();
}

// EditLoan calls this before the loan dialog opens and ResumeScanning after it closes, so neither
// the hot key nor the poll acts on this window meanwhile.
void TfmLoanManager::SuspendScanning()
{
    if (mHotKey)
        mHotKey->Unregister();
    tiScanner.stop();
    mHotkeyRegistered = false;
}

void TfmLoanManager::ResumeScanning()
{
    RegisterHotKey();
    UpdateScannerStatus();
}

// --- Editing, removing, returning ---

void TfmLoanManager::EditLoan(bool history)
{
    const std::vector<TLoanInfo*> selected = SelectedLoans(history);
    if (selected.empty())
        return;
    TLoanInfo* loan = selected.front();
    // The dialog works on a copy. On Cancel the copy is dropped at the end of this method and the
    // stored loan has not been touched.
    std::unique_ptr<TDataItem> copyOwned = loan->Copy(mRoot, &mRoot->LoanList(), true, true);
    auto* copy = static_cast<TLoanInfo*>(copyOwned.get());
    SuspendScanning();
    TDataItem* item = loan->Item();
    // Must be found out before the dialog, as the item's current loan is cleared below. The hashes
    // are compared, so an equal loan held as a separate object counts as current too.
    const bool wasCurrent = item && item->LoanInfo() && item->LoanInfo()->TesselHash() == loan->TesselHash();
    if (TfmLoan::OpenForm(this, copy, emEdit, false)) {
        if (item) {
            // The item's references to the old loan are removed before the loan leaves the root's
            // list, so the item does not point to a loan that is about to be destroyed.
            item->LoanList().Remove(loan);
            if (item->LoanInfo() == loan)
                item->SetLoanInfo(nullptr);
        }
        // Extract hands over ownership, so the old loan lives on until the copy has taken its
        // place and is destroyed last.
        std::unique_ptr<TDataItem> old = mRoot->LoanList().Extract(loan);
        if (TDataItem* target = copy->Item()) {
            // A loan given a return date in the dialog is no item's current loan.
            if (wasCurrent && copy->ReturnDate() == 0)
                target->SetLoanInfo(copy);
            target->MarkDirtyAndModify();
            // The item receives a plain pointer just before the root's list takes ownership; the
            // loan's address stays the same through that move.
            target->LoanList().Add(copy);
        }
        mRoot->LoanList().AddOwned(std::move(copyOwned));
        old.reset();
    }
    ResumeScanning();
    RefreshLists();
}

void TfmLoanManager::RemoveLoans(bool history)
{
    // The selection has to be read before the lists are cleared below; afterwards the views have
    // no rows to ask.
    const std::vector<TLoanInfo*> selected = SelectedLoans(history);
    if (selected.empty())
        return;
    if (AskYesNo(Text("strRemoveLoan", "Remove the selected loans?")) == mrYes) {
        // The views refer to the loans: they forget them before they go.
        mLoanList->Clear();
        mHistoryList->Clear();
        RedrawLists();
        for (TLoanInfo* loan : selected) {
            if (TDataItem* item = loan->Item()) {
                // The item lets go of the loan in both places, current loan and loan list, before
                // Extract and reset destroy it.
                if (item->LoanInfo() == loan)
                    item->SetLoanInfo(nullptr);
                item->MarkDirtyAndModify();
                item->LoanList().Remove(loan);
            }
            mRoot->LoanList().Extract(loan).reset();
        }
    }
    // Runs after a No as well, which refills the lists without any change to the loans.
    RefreshLists();
}

void TfmLoanManager::ReturnSelectedLoans()
{
    const std::vector<TLoanInfo*> selected = SelectedLoans(false);
    if (selected.empty())
        return;
    const TDateTime now = NowDateTime();
    TLoanRefList returned(nullptr, nullptr);
    for (TLoanInfo* loan : selected) {
        loan->Return(now);
        returned.Add(loan);
    }
    RefreshLists();
    // The returned loans now have a return date and have moved to the history, so they are
    // selected there. This must follow the refresh, which gives them their rows.
    SelectLoans(true, returned);
}

bool TfmLoanManager::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && watched == cbLoanLoaners) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_F2) {
            int code = Qt::Key_F2;
            TfmDataItemBase::KeyDownInTcxComboWithCommand(this, code, cbLoanLoaners, MetaFieldID::dfLoaner);
            UpdateButtons();
            return true;
        }
    }
    // Delete acts on release and without modifiers, so holding the key down does not ask several
    // times and Shift+Delete does nothing here.
    if (event->type() == QEvent::KeyRelease && (watched == tlLoans || watched == tlLoanHistory)
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete && static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier) {
        RemoveLoans(watched == tlLoanHistory);
        return true;
    }
    // The event is not consumed: the list still needs its focus handling, so it goes on to the
    // base class.
    if (event->type() == QEvent::FocusIn && (watched == tlLoans || watched == tlLoanHistory))
        UpdateButtons();
    return QDialog::eventFilter(watched, event);
}
