#pragma once
// The loan manager: lends comics to people and takes them back, mostly by
// barcode. On the Loan page a scanned or typed barcode lends the matching
// comic to the chosen loaner until the due date; on the Return page a
// barcode returns the open loans of the matching comics. Below, the current
// loans (overdue ones in red) and the loan history, each sortable by any
// column and filtered by a text; loans are edited, removed and returned
// from the lists' menus, and current loans dragged onto the history are
// returned. Barcodes come from the keyboard, the scanner facade (Alt+F10
// for a wedge, the polling timer for the others) and the phone app in
// direct mode. Every change goes straight into the collection.
#include <QDialog>
#include <QStringList>
#include <QTimer>
#include <memory>

class QAction;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QTreeView;
class QToolButton;
class QSplitter;
class TAppHotKey;
class TAppKeyboardHook;
class TDataItem;
class TLoanInfo;
class TLoanListModel;
class TLoanRefList;
class TRootItem;
struct THookedKey;

class TfmLoanManager : public QDialog {
    Q_OBJECT
public:
    // Shows the manager modally over the owner; sortDate sorts both lists by
    // their date column, oldest first (the start-up overdue notice).
    static bool OpenForm(QWidget* owner, bool sortDate);
    // Called with each manager once it shows (tests drive it from here).
    using TShowHook = std::function<void(TfmLoanManager& manager)>;
    static void SetShowHook(TShowHook hook);

    TfmLoanManager(QWidget* owner, TRootItem* root);
    ~TfmLoanManager() override;

    // --- Virtual operations ---
    virtual void UpdateButtons();
    virtual void LoadSettings();
    virtual void SaveSettings();
    // Lends or returns by one barcode; the loans it made or returned go to result.
    virtual void HandleBarcode(const QString& barcode, TLoanRefList& result);
    virtual void ProcessScannerBarcodes();

    // The common path of every barcode source.
    void HandleBarcodes(const QStringList& barcodes);
    void RefreshLists();
    // Sorts one list by the column with its saved order.
    void SortLoanList(bool history, int column);
    bool PassesFilter(TLoanInfo* loan) const;
    void UpdateFilterStatus();
    void EditLoan(bool history);
    void RemoveLoans(bool history);
    void ReturnSelectedLoans();
    void SelectLoans(bool history, const TLoanRefList& loans);
    // A header click: that column becomes the sort column (again: the order flips).
    void ColumnHeaderClick(bool history, int column);
    void PhoneBarcodeReceived();
    void UpdateScannerStatus();
    void FindScannerClick();

    void SetSortDate(bool value) { mSortDate = value; }
    bool LoanPageActive() const;
    TLoanRefList& LoanList() const { return *mLoanList; }
    TLoanRefList& HistoryList() const { return *mHistoryList; }
    TLoanListModel* LoansModel() const { return mLoansModel; }
    TLoanListModel* HistoryModel() const { return mHistoryModel; }
    int SortColumnLoans() const { return mSortColumnLoans; }
    int SortOrderLoans() const { return mSortOrderLoans; }
    int SortColumnHistory() const { return mSortColumnHistory; }
    int SortOrderHistory() const { return mSortOrderHistory; }
    bool HotkeyRegistered() const { return mHotkeyRegistered; }

    // --- Controls ---
    QRadioButton* rbLoan = nullptr;
    QRadioButton* rbReturn = nullptr;
    QPushButton* btFindScanner = nullptr;
    QPushButton* btWebCam = nullptr;
    QLabel* laScannerStatus = nullptr;
    QStackedWidget* pcLoans = nullptr;
    QWidget* tsLoan = nullptr;
    QWidget* tsReturn = nullptr;
    QLineEdit* edLoanBarcode = nullptr;
    QComboBox* cbLoanLoaners = nullptr;
    QDateEdit* dpDueDate = nullptr;
    QSpinBox* seDueDays = nullptr;
    QPushButton* btLoan = nullptr;
    QLineEdit* edReturnBarcode = nullptr;
    QPushButton* btReturn = nullptr;
    QTreeView* tlLoans = nullptr;
    QTreeView* tlLoanHistory = nullptr;
    QSplitter* pnSplitter = nullptr;
    QLineEdit* cmdFilterEdit = nullptr;
    QAction* cmdToggleFilter = nullptr;
    QAction* cmdHelp = nullptr;
    QAction* cmdClose = nullptr;
    QLabel* pnStatus = nullptr;
    QLabel* pnFilter = nullptr;
    QAction* miEditLoan = nullptr;
    QAction* miRemoveLoan = nullptr;
    QAction* miReturnLoan = nullptr;
    QAction* miSelectAllLoans = nullptr;
    QAction* miEditHistoryLoan = nullptr;
    QAction* miRemoveHistoryLoan = nullptr;
    QAction* miSelectAllHistory = nullptr;
    QTimer tiScanner;

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateControls();
    QTreeView* CreateList(bool history);
    void FormShow();
    void FormClose();
    void FillLoanList();
    void FillHistoryList();
    void SortList(bool history);
    void SortByBarcode(TLoanRefList& list, int order) const;
    void btLoanClick();
    void btReturnClick();
    void DueDaysChanged();
    void LoanerComboClosed();
    void SuspendScanning();
    void ResumeScanning();
    void RegisterHotKey();
    void HotKeyPressed();
    bool WedgeKey(const THookedKey& key);
    void RedrawLists();
    std::vector<TLoanInfo*> SelectedLoans(bool history) const;
    void MirrorColumnWidth(bool fromHistory, int column, int width);
    // Every item of the collection with this barcode, by the loan manager's
    // match rule (ISBN forms alike, spaces ignored).
    std::vector<TDataItem*> FindItemsByBarcode(const QString& barcode) const;

    TRootItem* mRoot;
    bool mFirstSized = false;
    bool mHotkeyRegistered = false;
    bool mSortDate = false;
    bool mShown = false;
    bool mClosed = false;
    int mSortOrderLoans = 1;
    int mSortColumnLoans = 0;
    int mSortOrderHistory = 1;
    int mSortColumnHistory = 0;
    std::unique_ptr<TLoanRefList> mHistoryList;
    std::unique_ptr<TLoanRefList> mLoanList;
    TLoanListModel* mLoansModel = nullptr;
    TLoanListModel* mHistoryModel = nullptr;
    std::unique_ptr<TAppHotKey> mHotKey;
    std::unique_ptr<TAppKeyboardHook> mWedgeHook;
    std::shared_ptr<bool> mAlive = std::make_shared<bool>(true);
};

// The loan manager's barcode match rule: a barcode starting with 978 or
// 979 is an ISBN and matches the same book in its 10- or 13-digit form;
// any other matches exactly once every space is removed.
bool LoanBarcodeMatches(const QString& itemBarcode, const QString& scanned);
