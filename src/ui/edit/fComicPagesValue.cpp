// The Value page: purchase and sale, grade and slab, key comic, signers and
// the price service's value beside the grade.
#include "ui/edit/fComicPages.h"

#include "comic/ComicFieldIDs.h"
#include "comic/ComicTables.h"
#include "comic/cComic.h"
#include "comic/cComicLookups.h"
#include "comic/cComicRoot.h"
#include "comic/cComicValue.h"
#include "model/cKVXCustomLabel.h"
#include "model/cLookupRefLists.h"
#include "model/cPersonLookups.h"
#include "services/FormatSettings.h"
#include "services/LocalisedTexts.h"
#include "storage/cBookItemMetaInfo.h"
#include "ui/common/cAppSkins.h"
#include "ui/edit/fComicDateEdit.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QToolButton>

using namespace BookFieldID;
using namespace ComicFieldID;

namespace {

// Rows are added for 0 to count - 1 in order, so a row number is the stored value itself. Show and
// Write rely on this: they use the field's value as the row and the row as the value, with no
// table between. An extra row at the front would shift the values.
QComboBox* FixedCombo(QWidget* parent, const char* name, int fieldID, int count, QString (*text)(int))
{
    auto* combo = NamedWidget(new QComboBox(parent), name, fieldID);
    for (int index = 0; index < count; ++index)
        combo->addItem(text(index));
    return combo;
}

// Tab moves the focus on instead of typing a tab character, so the memos fit into the order that
// TabChain gives.
QPlainTextEdit* Memo(QWidget* parent, const char* name, int fieldID)
{
    auto* memo = NamedWidget(new QPlainTextEdit(parent), name, fieldID);
    memo->setTabChangesFocus(true);
    memo->setMaximumHeight(70);
    return memo;
}

} // namespace

// Makes the controls first, then lays them out. A TMoneyField or TKeptText is built on an edit
// that already exists, and Show and Write go through that helper instead of the edit. A new field
// needs its control and form row here, a place in TabChain and a line in both Show and Write.
TComicValuePage::TComicValuePage(TComicRoot& root, QWidget* parent) : TComicPage(root, parent)
{
    cbStore = NewLookupCombo("cbStore", root.StoreList(), dfStore, fStore);
    frPurchaseDate = NamedWidget(new TComicDateEdit(this), "frPurchaseDate", dfPurchaseDate);
    edCoverPrice = NamedWidget(new QLineEdit(this), "edCoverPrice", dfCoverPrice);
    fCoverPrice = TMoneyField(edCoverPrice);
    edPurchasePrice = NamedWidget(new QLineEdit(this), "edPurchasePrice", dfPurchasePrice);
    fPurchasePrice = TMoneyField(edPurchasePrice);
    edSoldPrice = NamedWidget(new QLineEdit(this), "edSoldPrice", dfSoldPrice);
    fSoldPrice = TMoneyField(edSoldPrice);
    frSoldDate = NamedWidget(new TComicDateEdit(this), "frSoldDate", dfSoldDate);
    // The grade list plays the book layer's condition list for the key handler.
    cbCondition = NewFixedLookupCombo("cbCondition", root.DynGradeList(), GradeName(0), 28, fCondition);
    laCovrPrice = NamedWidget(new QLabel(this), "laCovrPrice");
    // UpdateCovrPriceLabel sends HTML for bold, strike-through and colour, so the format is fixed
    // instead of guessed from the text. Any plain text put into this label has to be escaped
    // first.
    laCovrPrice->setTextFormat(Qt::RichText);
    imCovrPrice = NamedWidget(new QToolButton(this), "imCovrPrice");
    imCovrPrice->setAutoRaise(true);
    imCovrPrice->setToolTip(LangText(QStringLiteral("strCovrPriceOpen"), QStringLiteral("Open the value page")));
    imCovrPriceRefresh = NamedWidget(new QToolButton(this), "imCovrPriceRefresh");
    imCovrPriceRefresh->setAutoRaise(true);
    imSlabbed = NamedWidget(new QLabel(this), "imSlabbed");
    edCurrentPrice = NamedWidget(new QLineEdit(this), "edCurrentPrice", dfCurrentPrice);
    fCurrentPrice = TMoneyField(edCurrentPrice);
    laDollarSign = NamedWidget(new QLabel(AppFormatSettings().currencyString, this), "laDollarSign");
    rgSlabbed = NamedWidget(new TTriStateRadio(LangText(QStringLiteral("strRaw"), QStringLiteral("Raw")),
                                               LangText(QStringLiteral("strSlabbed"), QStringLiteral("Slabbed")),
                                               TRadioOrder::NoFirst, this),
                            "rgSlabbed", dfSlabbed);
    cbGradingCompany = NewLookupCombo("cbGradingCompany", root.GradingCompanyList(), dfGradingcompany, fGradingCompany);
    edCertNumber = NamedWidget(new QLineEdit(this), "edCertNumber", dfCertNumber);
    fCertNumber = TKeptText(edCertNumber);
    cbLabelType = FixedCombo(this, "cbLabelType", dfLabelType, kLabelTypeCount, &LabelTypeName);
    cbCustomLabel = NewFixedLookupCombo("cbCustomLabel", root.CustomLabelList(), QLatin1String(""), dfCustomLabel,
                                        fCustomLabel);
    cbPageQuality = FixedCombo(this, "cbPageQuality", dfPageQuality, kPageQualityCount, &PageQualityName);
    // The fixed lists share the grading company's key handler.
    for (QComboBox* combo : {cbLabelType, cbCustomLabel, cbPageQuality})
        combo->setProperty(kKeyTargetProperty, QStringLiteral("cbGradingCompany"));
    mnGraderNotes = Memo(this, "mnGraderNotes", dfGraderNotes);
    fGraderNotes = TKeptText(mnGraderNotes);
    cbKeyComic = FixedCombo(this, "cbKeyComic", dfKeyComic, kKeyComicCount, &KeyComicName);
    mnKeyReason = Memo(this, "mnKeyReason", dfKeyComicReason);
    fKeyReason = TKeptText(mnKeyReason);
    clKeyCategory = NewCheckList("clKeyCategory", root.KeyCategoryList(), dfKeyCategory, mKeyCategoryChecks);
    clKeyCategory->setMaximumHeight(90);
    frmSignedByGrid = NamedWidget(new TfrmLookupGrid(this), "frmSignedByGrid", dfSignedBy);

    auto* columns = new QHBoxLayout(this);
    auto* left = new QFormLayout;
    auto* right = new QFormLayout;
    columns->addLayout(left, 1);
    columns->addLayout(right, 1);
    AddFieldRow(left, mMnemonics, QStringLiteral("Purchase Store"), cbStore);
    AddFieldRow(left, mMnemonics, QStringLiteral("Date Purchased"), frPurchaseDate, frPurchaseDate->First());
    AddFieldRow(left, mMnemonics, FieldCaption(dfCoverPrice, QStringLiteral("Cover Price")), edCoverPrice);
    AddFieldRow(left, mMnemonics, FieldCaption(dfPurchasePrice, QStringLiteral("Purchase Price")), edPurchasePrice);
    AddFieldRow(left, mMnemonics, QStringLiteral("Price Sold"), edSoldPrice);
    AddFieldRow(left, mMnemonics, QStringLiteral("Sold Date"), frSoldDate, frSoldDate->First());
    auto* gradeRow = new QWidget(this);
    auto* gradeLayout = new QHBoxLayout(gradeRow);
    gradeLayout->setContentsMargins(0, 0, 0, 0);
    gradeLayout->addWidget(cbCondition, 1);
    gradeLayout->addWidget(imSlabbed);
    gradeLayout->addWidget(laCovrPrice, 1);
    gradeLayout->addWidget(imCovrPriceRefresh);
    gradeLayout->addWidget(imCovrPrice);
    // The row widget is only a container, so the combo inside it is passed along as the control
    // that stands for the row.
    AddFieldRow(left, mMnemonics, QStringLiteral("Grade"), gradeRow, cbCondition);
    auto* valueRow = new QWidget(this);
    auto* valueLayout = new QHBoxLayout(valueRow);
    valueLayout->setContentsMargins(0, 0, 0, 0);
    valueLayout->addWidget(laDollarSign);
    valueLayout->addWidget(edCurrentPrice, 1);
    AddFieldRow(left, mMnemonics, QStringLiteral(" Value"), valueRow, edCurrentPrice);
    AddFieldRow(left, mMnemonics, QStringLiteral("Raw / Slabbed"), rgSlabbed, rgSlabbed->Button(0));
    AddFieldRow(left, mMnemonics, FieldCaption(dfGradingcompany, QStringLiteral("Grading Company")), cbGradingCompany);
    AddFieldRow(left, mMnemonics, QStringLiteral("Slab Certification No."), edCertNumber);
    AddFieldRow(left, mMnemonics, FieldCaption(dfLabelType, QStringLiteral("Label Type")), cbLabelType);
    AddFieldRow(left, mMnemonics, FieldCaption(dfCustomLabel, QStringLiteral("Custom Label")), cbCustomLabel);
    AddFieldRow(right, mMnemonics, FieldCaption(dfPageQuality, QStringLiteral("Page Quality")), cbPageQuality);
    AddFieldRow(right, mMnemonics, FieldCaption(dfGraderNotes, QStringLiteral("Grader Notes")), mnGraderNotes);
    AddFieldRow(right, mMnemonics, FieldCaption(dfKeyComic, QStringLiteral("Key Comic")), cbKeyComic);
    AddFieldRow(right, mMnemonics, FieldCaption(dfKeyComicReason, QStringLiteral("Key Reason")), mnKeyReason);
    AddFieldRow(right, mMnemonics, FieldCaption(dfKeyCategory, QStringLiteral("Key Category")), clKeyCategory);
    AddFieldRow(right, mMnemonics, FieldCaption(dfSignedBy, QStringLiteral("Signed By")), frmSignedByGrid);
}

// Follows the form rows, down the left column and then the right one. Composite controls are
// listed by their inner inputs, such as the three parts of a date, because those take the focus.
std::vector<QWidget*> TComicValuePage::TabChain() const
{
    return {cbStore, frPurchaseDate->First(), frPurchaseDate->Second(), frPurchaseDate->Third(),
            edCoverPrice, edPurchasePrice, edSoldPrice, frSoldDate->First(), frSoldDate->Second(),
            frSoldDate->Third(), cbCondition, imCovrPriceRefresh, imCovrPrice, edCurrentPrice,
            rgSlabbed->Button(0), rgSlabbed->Button(1), cbGradingCompany, edCertNumber, cbLabelType, cbCustomLabel,
            cbPageQuality, mnGraderNotes, cbKeyComic, mnKeyReason, clKeyCategory, frmSignedByGrid->Tree()};
}

// Fills the controls and keeps the raw label type, page quality and key comic values in the mShown
// members for Write to compare against. The price label comes last because it reads the grade
// combo, the slabbed choice and the price edit; run earlier, it would mix in the comic shown
// before.
void TComicValuePage::Show(TComic& comic, bool batch)
{
    fStore.Show(comic.Store());
    frPurchaseDate->Show(comic.PurchaseDate());
    fCoverPrice.Show(comic.CoverPrice());
    fPurchasePrice.Show(comic.PurchasePrice());
    fSoldPrice.Show(comic.SoldPrice());
    frSoldDate->Show(comic.SoldDate());
    // A comic without a grade value shows the leading "no grade" entry.
    fCondition.Show(comic.Grade() > 0 ? comic.DynGrade() : nullptr);
    fCurrentPrice.Show(comic.CurrentPrice());
    rgSlabbed->Show(comic.Slabbed());
    fGradingCompany.Show(comic.GradingCompany());
    fCertNumber.Show(comic.CertNumber());
    mShownLabelType = comic.LabelType();
    // A value that has no row selects nothing (-1). Write skips a combo at -1, so opening and
    // saving such a comic leaves its stored value alone. Page quality and key comic work the same
    // way.
    cbLabelType->setCurrentIndex(IsLabelTypeRow(mShownLabelType) ? mShownLabelType : -1);
    TKVXCustomLabel* label = comic.DynCustomLabel();
    fCustomLabel.Show(label);
    // A label the list does not know (not downloaded yet) is kept as it is.
    mUnknownCustomLabel = label ? QString() : comic.CustomLabel();
    mShownPageQuality = comic.PageQuality();
    cbPageQuality->setCurrentIndex(IsPageQualityRow(mShownPageQuality) ? mShownPageQuality : -1);
    fGraderNotes.Show(comic.GraderNotes());
    mShownKeyComic = comic.KeyComic();
    cbKeyComic->setCurrentIndex(IsKeyComicRow(mShownKeyComic) ? mShownKeyComic : -1);
    fKeyReason.Show(comic.KeyComicReason());
    (void)batch;
    mKeyCategoryChecks->SetChecked(comic.KeyCategory());
    frmSignedByGrid->SetEditItem(&comic);
    frmSignedByGrid->setTreeFromPersonLookupItemRefList(comic.SignedBy(), true);
    UpdateCovrPriceLabel(comic);
}

// Texts, prices, dates and the slabbed flag are set on each call, whereas the grade, the fixed
// lists and the key categories are set only after a change. mAddValues decides whether a typed
// name may be added to the collection's lists. A lookup item of another type is cast to null, and
// the setter gets that null.
void TComicValuePage::Write(TComic& comic, bool batch) const
{
    comic.SetStore(dynamic_cast<TSortLookupItem*>(fStore.Value(mAddValues)));
    frPurchaseDate->WriteTo(comic.PurchaseDate(), mAddValues);
    comic.SetCoverPrice(fCoverPrice.Value());
    comic.SetPurchasePrice(fPurchasePrice.Value());
    comic.SetSoldPrice(fSoldPrice.Value());
    frSoldDate->WriteTo(comic.SoldDate(), mAddValues);
    // Without this test an untouched grade would be rewritten from the combo, and the way back
    // through the entry's name need not give the stored number.
    if (fCondition.Changed() && cbCondition->currentIndex() >= 0)
        comic.SetGrade(SelectedGrade());
    comic.SetCurrentPrice(fCurrentPrice.Value());
    comic.SetSlabbed(rgSlabbed->Value());
    comic.SetGradingCompany(dynamic_cast<TSortLookupItem*>(fGradingCompany.Value(mAddValues)));
    comic.SetCertNumber(fCertNumber.Value());
    // Row and value are the same number: if 2 was shown, picking 3 writes 3, while staying on 2 or
    // having no row selected (-1) writes nothing.
    if (cbLabelType->currentIndex() >= 0 && cbLabelType->currentIndex() != mShownLabelType)
        comic.SetLabelType(cbLabelType->currentIndex());
    if (fCustomLabel.Changed() && cbCustomLabel->currentIndex() >= 0) {
        // The argument is false whatever mAddValues says, because labels are picked from the list
        // and not made from typed text. A null result writes an empty identifier in place of the
        // old one.
        auto* chosen = dynamic_cast<TKVXCustomLabel*>(fCustomLabel.Value(false));
        // The comic refers to a label by its identifier.
        comic.SetCustomLabel(chosen ? chosen->LabelIdentifier() : QString());
    }
    if (cbPageQuality->currentIndex() >= 0 && cbPageQuality->currentIndex() != mShownPageQuality)
        comic.SetPageQuality(cbPageQuality->currentIndex());
    comic.SetGraderNotes(fGraderNotes.Value());
    if (cbKeyComic->currentIndex() >= 0 && cbKeyComic->currentIndex() != mShownKeyComic)
        comic.SetKeyComic(cbKeyComic->currentIndex());
    comic.SetKeyComicReason(fKeyReason.Value());
    // A batch edit leaves the key categories of its comics untouched. In a single edit an
    // unchanged selection is not rewritten; a changed one replaces the whole list, since adding
    // alone would never remove a category that was unchecked.
    if (!batch && !mKeyCategoryChecks->SameAs(comic.KeyCategory())) {
        comic.KeyCategory().Clear();
        for (TLookupItem* item : mKeyCategoryChecks->CheckedItems())
            comic.KeyCategory().Add(item);
    }
    frmSignedByGrid->WriteToRefList(comic.SignedBy(), mAddValues ? mRoot.SignedByList() : nullptr);
}

// Goes from the combo to its lookup item and from the item's sort name to the grade number. The
// false keeps the lookup from adding an item for unknown text. Without an item the result is 0,
// which counts as no grade.
int TComicValuePage::SelectedGrade() const
{
    TLookupItem* item = LookupOfCombo(cbCondition, false);
    return item ? mRoot.DynGradeList()->GetGradeByName(item->SortName()) : 0;
}

// Works from what the page shows now; only the service's value is taken from the comic. It has to
// run again after a change to the grade, the slabbed choice or the price edit, or the label falls
// behind them.
void TComicValuePage::UpdateCovrPriceLabel(TComic& comic)
{
    const bool slabbed = rgSlabbed->State() == cbChecked;
    imSlabbed->setVisible(slabbed);
    const int grade = SelectedGrade();
    const QString gradeText = grade > 0 ? GradeName(grade) : QString();
    QString valueText;
    const TComicValue& value = comic.CovrPrice();
    // A grade above 27 is shown without the service's value, as is a comic whose value is zero or
    // less. Grade 0 passes the test, so an ungraded comic can still show a value.
    if (grade <= 27 && value.Value() > 0) {
        valueText = ComicCurrencyText(value.Value(), 0).toHtmlEscaped();
        // The value may carry the long or the short name of its grade, and a match with either
        // counts as the same grade. Otherwise the value's own grade is put before the amount, so
        // the reader sees what the amount belongs to.
        const bool otherGrade = value.Grade() != GradeName(grade) && value.Grade() != GradeShortName(grade);
        if (otherGrade)
            valueText = QStringLiteral("%1 %2").arg(value.Grade().toHtmlEscaped(), valueText);
        const QColor colour = otherGrade || value.Stale() ? TAppSkins::GetDisabledTextColor() : TAppSkins::GetTextColor();
        // An own price above zero strikes out the service's amount, together with any grade in
        // front of it.
        if (MoneyOfEditText(edCurrentPrice->text()) > 0)
            valueText = QStringLiteral("<s>%1</s>").arg(valueText);
        valueText = QStringLiteral("<b style=\"color:%1\">%2</b>").arg(colour.name(), valueText);
    }
    QString text;
    // Grade and value together give "grade | value". A value alone gives "| value" beside the slab
    // picture, or "- | value" for a comic that is not slabbed. Without a value only the grade is
    // left, and without either the label is emptied.
    if (!gradeText.isEmpty() && !valueText.isEmpty())
        text = QStringLiteral("%1 | %2").arg(gradeText.toHtmlEscaped(), valueText);
    else if (!valueText.isEmpty())
        text = (slabbed ? QStringLiteral("| %1") : QStringLiteral("- | %1")).arg(valueText);
    else
        text = gradeText.toHtmlEscaped();
    laCovrPrice->setText(text);
}

// The constructor only makes and places the grid; its single column, the display name, is set up
// here, where the form that Init asks for is at hand.
void TComicValuePage::InitGrids(QWidget* form)
{
    frmSignedByGrid->Init(form, dfSignedBy, {TfrmLookupGrid::kDisplayNameField}, nullptr, true, false, {500}, {false},
                          QString(), QString(), 10, true, false, 161);
}
