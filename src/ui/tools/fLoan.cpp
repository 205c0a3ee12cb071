/*
 * Edits one loan in place: ShowItem copies the loan into the controls and UpdateItem writes the
 * controls back. OpenForm creates the dialog, sets whether it is a return and runs it through the
 * base class's ShowForm. A new loan gets its starting dates on the first show, so the controls
 * have something to present. The loaner combo, its list button and F2 all end in RefreshEmail,
 * which keeps the read-only address in step with the chosen loaner.
 */
#include "ui/tools/fLoan.h"

#include "global/dGlobalBase.h"
#include "model/cDataFields.h"
#include "model/cLoans.h"
#include "model/cLookupLists.h"
#include "model/cMetaInfo.h"
#include "model/cPersonLookups.h"
#include "model/cRootItem.h"
#include "services/MessageDialogs.h"
#include "services/cVellorPrefs.h"

#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

namespace {
// Used for a new loan when no preferences object exists.
constexpr int kDefaultLoanPeriod = 21;

TfmLoan::TShowHook& ShowHook()
{
    // A local static is built on first use and shared by all loan dialogs; an empty function means
    // no hook is set.
    static TfmLoan::TShowHook hook;
    return hook;
}

QLabel* NewLabel(QWidget* parent, const char* name, const QString& caption)
{
    auto* label = new QLabel(caption, parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}
} // namespace

void TfmLoan::SetShowHook(TShowHook hook)
{
    ShowHook() = std::move(hook);
}

std::unique_ptr<TfmDataItemBase> TfmLoan::CreateInstance(QWidget* owner)
{
    return std::unique_ptr<TfmDataItemBase>(new TfmLoan(owner));
}

bool TfmLoan::OpenForm(QWidget* owner, TDataItem* loan, TItemEntryMode entryMode, bool returning)
{
    std::unique_ptr<TfmDataItemBase> form = CreateInstance(owner);
    // The cast holds because CreateInstance builds a TfmLoan. The flag must be set before
    // ShowForm, since ShowItem and UpdateFormCaption read it.
    static_cast<TfmLoan*>(form.get())->mReturn = returning;
    TIDSet clearIDs;
    return form->ShowForm(loan, entryMode, false, false, nullptr, clearIDs) == mrOk;
}

TfmLoan::TfmLoan(QWidget* owner) : TfmDataItemBase(owner)
{
    setObjectName(QStringLiteral("fmLoan"));
    setWindowTitle(QStringLiteral("Loan"));
    resize(460, 300);
    auto* grid = new QGridLayout(tsMain);
    laItem = NewLabel(tsMain, "laItem", QStringLiteral("Item"));
    edItem = new QLineEdit(tsMain);
    edItem->setObjectName(QStringLiteral("edItem"));
    edItem->setReadOnly(true);
    laLoaner = NewLabel(tsMain, "laLoaner", QStringLiteral("Loaned To"));
    cbLoaner = new QComboBox(tsMain);
    cbLoaner->setObjectName(QStringLiteral("cbLoaner"));
    cbLoaner->setEditable(true);
    // Text typed by hand stays in the edit part and is not added to the drop-down, whose entries
    // come from the root's loaner list.
    cbLoaner->setInsertPolicy(QComboBox::NoInsert);
    cbLoaner->setMaxVisibleItems(15);
    btList = new QToolButton(tsMain);
    btList->setObjectName(QStringLiteral("btList"));
    btList->setText(QStringLiteral("..."));
    laLoanDate = NewLabel(tsMain, "laLoanDate", QStringLiteral("Loan Date"));
    calLoanDate = new TLoanDateEdit(tsMain, false);
    calLoanDate->setObjectName(QStringLiteral("calLoanDate"));
    laDueDate = NewLabel(tsMain, "laDueDate", QStringLiteral("Due Date"));
    calDueDate = new TLoanDateEdit(tsMain, false);
    calDueDate->setObjectName(QStringLiteral("calDueDate"));
    laReturnDate = NewLabel(tsMain, "laReturnDate", QStringLiteral("Return Date"));
    calReturnDate = new TLoanDateEdit(tsMain, true);
    calReturnDate->setObjectName(QStringLiteral("calReturnDate"));
    laNotes = NewLabel(tsMain, "laNotes", QStringLiteral("Notes"));
    edNotes = new QLineEdit(tsMain);
    edNotes->setObjectName(QStringLiteral("edNotes"));
    laEmail = NewLabel(tsMain, "laEmail", QStringLiteral("Email:"));
    edEmail = new QLineEdit(tsMain);
    edEmail->setObjectName(QStringLiteral("edEmail"));
    edEmail->setReadOnly(true);
    edEmail->setEnabled(false);
    btHelp = new QPushButton(QStringLiteral("Help"), tsMain);
    btHelp->setObjectName(QStringLiteral("btHelp"));

    // The row counter moves on with the last widget of a row, so widgets can be added as long as
    // the increment stays on that last one.
    int row = 0;
    grid->addWidget(laItem, row, 0);
    grid->addWidget(edItem, row++, 1, 1, 2);
    grid->addWidget(laLoaner, row, 0);
    grid->addWidget(cbLoaner, row, 1);
    grid->addWidget(btList, row++, 2);
    grid->addWidget(laEmail, row, 0);
    grid->addWidget(edEmail, row++, 1, 1, 2);
    grid->addWidget(laLoanDate, row, 0);
    grid->addWidget(calLoanDate, row++, 1, 1, 2);
    grid->addWidget(laDueDate, row, 0);
    grid->addWidget(calDueDate, row++, 1, 1, 2);
    grid->addWidget(laReturnDate, row, 0);
    grid->addWidget(calReturnDate, row++, 1, 1, 2);
    grid->addWidget(laNotes, row, 0);
    grid->addWidget(edNotes, row++, 1, 1, 2);
    grid->addWidget(btHelp, row, 2);
    // The empty row below the Help button takes the spare height, which keeps the fields together
    // at the top.
    grid->setRowStretch(row + 1, 1);
    laLoaner->setBuddy(cbLoaner);
    laNotes->setBuddy(edNotes);

    // This covers typed text and changes made by code. The activated signal below comes from a
    // pick by the user, where the combo's command entry has to be handled before the address is
    // read.
    connect(cbLoaner, &QComboBox::currentTextChanged, this, [this] { RefreshEmail(); });
    connect(cbLoaner, qOverload<int>(&QComboBox::activated), this, [this] {
        CloseUpInTcxComboWithCommand(this, cbLoaner, MetaFieldID::dfLoaner);
        RefreshEmail();
    });
    connect(btList, &QToolButton::clicked, this, [this] {
        editLookupItemFromTcxCombo(this, cbLoaner, MetaFieldID::dfLoaner, false);
        RefreshEmail();
    });
    connect(btHelp, &QPushButton::clicked, this, [this] { ShowHelp(); });
    FormCreate();
}

// Prefers the root the loan belongs to and falls back to the current root when there is no loan or
// it has no root. The result can still be null, so callers check it.
TRootItem* TfmLoan::LoanRoot() const
{
    if (mItem)
        if (TRootItem* root = mItem->MyRoot())
            return root;
    return CurrentRoot();
}

void TfmLoan::PrepareNewLoan()
{
    auto* loan = dynamic_cast<TLoanInfo*>(mItem);
    if (!loan)
        return;
    // The loan date goes in before the duration, because the due date is counted from it: a loan
    // made on 1 March with 21 days is due on 22 March. A return date of 0 marks the loan as open.
    loan->SetLoanDate(NowDateTime());
    loan->SetReturnDate(0);
    const int period = Prefs ? Prefs->DefaultLoanPeriod() : kDefaultLoanPeriod;
    loan->SetDuration(period);
}

void TfmLoan::showEvent(QShowEvent* event)
{
    // A window can receive several show events. Without this flag a later one would reset the
    // dates of a new loan that the user has already changed.
    if (!mPrepared) {
        mPrepared = true;
        if (mEntryMode == emAdd)
            PrepareNewLoan();
        btHelp->setText(QString());
        btHelp->setIcon(style()->standardIcon(QStyle::SP_DialogHelpButton));
        for (TLoanDateEdit* calendar : {calLoanDate, calDueDate, calReturnDate}) {
            calendar->TodayButton()->setText(LangText(QStringLiteral("strCalendarToday"), QStringLiteral("Today")));
            // A calendar may come without a Clear button, so the pointer is checked before its
            // caption is set.
            if (calendar->ClearButton())
                calendar->ClearButton()->setText(LangText(QStringLiteral("strCalendarClear"), QStringLiteral("Clear")));
        }
    }
    TfmDataItemBase::showEvent(event);
    pcMain->setTabVisible(pcMain->indexOf(tsUserDefined), false);
    pcMain->setCurrentWidget(tsMain);
    if (ShowHook())
        ShowHook()(*this);
}

void TfmLoan::InitFieldLabels()
{
    TRootItem* root = LoanRoot();
    TMetaInfo* meta = root ? root->MetaInfo() : nullptr;
    // Falls back to the English text when there is no root, no meta information or no field with
    // this id.
    const auto caption = [meta](int id, const QString& fallback) {
        TDataField* field = meta ? meta->FieldList().FindFieldByID(id) : nullptr;
        return field ? field->CaptionName() : fallback;
    };
    laLoaner->setText(caption(MetaFieldID::dfLoaner, QStringLiteral("Loaned To")));
    laLoanDate->setText(caption(MetaFieldID::dfLoanDate, QStringLiteral("Loan Date")));
    laDueDate->setText(caption(MetaFieldID::dfDueDate, QStringLiteral("Due Date")));
    laReturnDate->setText(caption(MetaFieldID::dfReturnDate, QStringLiteral("Return Date")));
    laNotes->setText(caption(MetaFieldID::dfLoanNotes, QStringLiteral("Notes")));
    laEmail->setText(caption(MetaFieldID::dfLoanEmail, QStringLiteral("Email:")));
}

void TfmLoan::InitLookupCombos()
{
    TRootItem* root = LoanRoot();
    if (!root || !root->LoanerList())
        return;
    TLookupListEntries entries;
    root->LoanerList()->ListAllWithCommandItem(entries, MetaFieldID::dfLoaner, false, 1);
    FillTcxCombo(cbLoaner, entries);
}

void TfmLoan::ShowItem(TDataItem* item)
{
    TfmDataItemBase::ShowItem(item);
    auto* loan = dynamic_cast<TLoanInfo*>(item);
    if (!loan)
        return;
    // The combo's list follows the loaners (a manager may have added some).
    InitLookupCombos();
    // A loan without an item stands for several items lent together, so a fixed text takes the
    // place of the title.
    edItem->setText(loan->Item() ? loan->Item()->DisplayString()
                                 : LangText(QStringLiteral("IDS_1000"), QStringLiteral("<<Multiple Items>>")));
    setTcxComboFromLookupItem(cbLoaner, loan->Loaner());
    calLoanDate->SetDate(loan->LoanDate());
    calDueDate->SetDate(loan->DueDate());
    // Now is proposed as the return date for an open loan that is being returned. A loan that
    // already has a return date keeps it.
    if (mReturn && loan->ReturnDate() == 0)
        calReturnDate->SetDate(NowDateTime());
    else
        calReturnDate->SetDate(loan->ReturnDate());
    edNotes->setText(loan->Notes());
    RefreshEmail();
}

void TfmLoan::UpdateItem(TDataItem* item, bool updateFromShallowCopies)
{
    TfmDataItemBase::UpdateItem(item, updateFromShallowCopies);
    auto* loan = dynamic_cast<TLoanInfo*>(item);
    TRootItem* root = LoanRoot();
    if (!loan || !root)
        return;
    loan->SetLoaner(dynamic_cast<TPersonLookupItem*>(getLookupItemFromTcxCombo(cbLoaner, root->LoanerList())));
    // The loan date must be written before the due date, which is stored as a distance from it.
    // With 1 March and 22 March the loan keeps 21 days; writing them the other way round would
    // measure from the old loan date.
    loan->SetLoanDate(calLoanDate->Date());
    // The due date is kept as days from the loan date: one before it reads
    // back as no due date.
    if (calDueDate->IsCleared())
        loan->SetDuration(0);
    else
        loan->SetDueDate(calDueDate->Date());
    loan->SetReturnDate(calReturnDate->Date());
    loan->SetNotes(edNotes->text());
}

void TfmLoan::UpdateFormCaption()
{
    switch (mEntryMode) {
    case emEdit:
        setWindowTitle(mReturn ? LangText(QStringLiteral("IDS_1001"), QStringLiteral("Return Loaned Item"))
                               : LangText(QStringLiteral("IDS_1002"), QStringLiteral("Edit Loan Info")));
        break;
    case emAdd:
        setWindowTitle(LangText(QStringLiteral("IDS_1003"), QStringLiteral("Loan Item")));
        break;
    default:
        TfmDataItemBase::UpdateFormCaption();
        break;
    }
}

QWidget* TfmLoan::DefaultActiveControl()
{
    return edItem;
}

void TfmLoan::RefreshEmail()
{
    // Text that matches no loaner in the list gives null here and empties the address, so the
    // address of an earlier choice does not linger.
    auto* loaner = dynamic_cast<TLoanerLookupItem*>(findLookupItemInTcxCombo(cbLoaner));
    edEmail->setText(loaner ? loaner->Email() : QString());
}

void TfmLoan::ShowHelp()
{
    if (dmGlobal)
        dmGlobal->ShowHelpTopic(QStringLiteral("loan-manager"), QStringLiteral("loan"));
}

void TfmLoan::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1) {
        ShowHelp();
        return;
    }
    // The focus may sit in the combo's inner line edit rather than on the combo itself, hence the
    // ancestor test. Other F2 presses go on to the base class.
    if (event->key() == Qt::Key_F2 && (cbLoaner->hasFocus() || cbLoaner->isAncestorOf(focusWidget()))) {
        int key = Qt::Key_F2;
        KeyDownInTcxComboWithCommand(this, key, cbLoaner, MetaFieldID::dfLoaner);
        RefreshEmail();
        return;
    }
    TfmDataItemBase::keyPressEvent(event);
}
