#pragma once
// The dialog that enters or changes one loan: the comic lent, to whom, the
// loan, due and return dates and a note. Used to lend the current comic
// (a new loan), to return it (a copy of its loan, with the return date
// proposed) and from the loan manager (a copy of a loan). It edits the loan
// it is given in place; adding the loan to the collection or detaching a
// returned loan is the caller's step, so a caller hands in a loan it can
// throw away on Cancel.
#include "ui/tools/cLoanDateEdit.h"
#include "ui/edit/fDataItemBase.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

class TfmLoan : public TfmDataItemBase {
    Q_OBJECT
public:
    // True when the dialog closed with OK (an unchanged edit counts as Cancel).
    static bool OpenForm(QWidget* owner, TDataItem* loan, TItemEntryMode entryMode, bool returning);
    static std::unique_ptr<TfmDataItemBase> CreateInstance(QWidget* owner);
    // Called with each dialog just before it shows (tests drive it from here).
    using TShowHook = std::function<void(TfmLoan& dialog)>;
    static void SetShowHook(TShowHook hook);

    void UpdateItem(TDataItem* item, bool updateFromShallowCopies) override;
    bool Returning() const { return mReturn; }

    QLineEdit* edItem = nullptr;
    QComboBox* cbLoaner = nullptr;
    QToolButton* btList = nullptr;
    TLoanDateEdit* calLoanDate = nullptr;
    TLoanDateEdit* calDueDate = nullptr;
    TLoanDateEdit* calReturnDate = nullptr;
    QLineEdit* edNotes = nullptr;
    QLineEdit* edEmail = nullptr;
    QPushButton* btHelp = nullptr;
    QLabel* laItem = nullptr;
    QLabel* laLoaner = nullptr;
    QLabel* laLoanDate = nullptr;
    QLabel* laDueDate = nullptr;
    QLabel* laReturnDate = nullptr;
    QLabel* laNotes = nullptr;
    QLabel* laEmail = nullptr;

protected:
    explicit TfmLoan(QWidget* owner);

    void ShowItem(TDataItem* item) override;
    void InitFieldLabels() override;
    void InitLookupCombos() override;
    void UpdateFormCaption() override;
    QWidget* DefaultActiveControl() override;
    QString HelpKeyword() const override { return QStringLiteral("Loaning"); }
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // A new loan starts today, open, for the default loan period.
    void PrepareNewLoan();
    void RefreshEmail();
    void ShowHelp();
    TRootItem* LoanRoot() const;

    bool mReturn = false;
    bool mPrepared = false;
};
