// The comic screen's field labels, its batch check boxes over the pages'
// own editors, and the check-field list of its multi-value fields.
#include "comic/ComicFieldIDs.h"
#include "model/cCheckField.h"
#include "model/cLookupItems.h"
#include "storage/cBookItemMetaInfo.h"
#include "ui/edit/cBatchEditChecks.h"
#include "ui/edit/fComic.h"
#include "ui/edit/fComicPages.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>

using namespace BookFieldID;
using namespace ComicFieldID;

namespace {

// Yields null for a control that is not a list view, for a view on another kind of model and for a
// null control, since qobject_cast passes null through. IsControlEmpty and EmptyControl rely on
// that null to move on to the base class.
TLookupCheckModel* CheckModelOf(QWidget* control)
{
    auto* view = qobject_cast<QListView*>(control);
    return view ? qobject_cast<TLookupCheckModel*>(view->model()) : nullptr;
}

// Each pair from DecidedItems() becomes one row, either cbChecked or cbUnchecked; a third state is
// never written here. Without a check field from the list, nothing is added.
void AppendCheckField(TDataCheckFieldList& list, int fieldID, const TLookupCheckModel& checks)
{
    TCheckField* field = list.AddCheckField(fieldID);
    if (!field)
        return;
    TDataCheckList& rows = field->DataCheckList();
    for (const auto& [item, checked] : checks.DecidedItems())
        rows.Add(std::make_unique<TDataCheckItem>(&rows, &rows, item, checked ? cbChecked : cbUnchecked));
}

} // namespace

// Works in two passes: it first gathers label, editor and field id from the form layouts of the
// pages, then calls InitFieldLabel for each row. The walk is thus over before that call can touch
// the layouts it runs through.
void TfmComic::InitFieldLabels()
{
    // Money edits count as empty at 0 as well.
    for (QLineEdit* money : {mValuePage->edCoverPrice, mValuePage->edPurchasePrice, mValuePage->edSoldPrice,
                             mValuePage->edCurrentPrice})
        money->setProperty(kAmountEditProperty, true);
    struct TRow {
        QLabel* label;
        QWidget* editor;
        int fieldID;
    };
    std::vector<TRow> rows;
    for (QWidget* page : std::initializer_list<QWidget*>{mMainPage, mDetailsPage, mPersonalPage, mValuePage,
                                                         mCreditsPage, mCoversPage, mGeneralPanel}) {
        for (QFormLayout* form : page->findChildren<QFormLayout*>()) {
            for (int row = 0; row < form->rowCount(); ++row) {
                QLayoutItem* labelItem = form->itemAt(row, QFormLayout::LabelRole);
                QLayoutItem* fieldItem = form->itemAt(row, QFormLayout::FieldRole);
                auto* label = labelItem ? qobject_cast<QLabel*>(labelItem->widget()) : nullptr;
                QWidget* field = fieldItem ? fieldItem->widget() : nullptr;
                if (!label || !field)
                    continue;
                // The field's editor is the control tagged with its id: the
                // buddy (a row of several controls) or the row's control.
                QWidget* editor = nullptr;
                // The buddy is tried first and the first tagged candidate wins. An untagged widget
                // has no such property, which reads as 0 and fails the test.
                for (QWidget* candidate : {label->buddy(), field})
                    if (!editor && candidate && candidate->property(kFieldIDProperty).toInt() > 0)
                        editor = candidate;
                if (!editor)
                    continue;
                // The id must be read before the grid is swapped for its inner list, because the
                // tag was found on the grid.
                const int fieldID = editor->property(kFieldIDProperty).toInt();
                // A list of values is edited in its inner list.
                if (auto* grid = qobject_cast<TComicValueGrid*>(editor))
                    editor = grid->List();
                if (fieldID > 0)
                    rows.push_back({label, editor, fieldID});
            }
        }
    }
    for (const TRow& row : rows)
        InitFieldLabel(row.label, row.editor, row.fieldID, row.label->text(), -1, -1);
}

// Empty means no button checked for a radio pair and every entry grayed for a check list. A null
// check gives a null control, fails both tests and goes to the base class as it came.
bool TfmComic::IsControlEmpty(TEditCheck* check)
{
    QWidget* control = check ? check->mControl : nullptr;
    if (auto* radio = qobject_cast<TTriStateRadio*>(control))
        return radio->Index() < 0;
    if (TLookupCheckModel* checks = CheckModelOf(control))
        return checks->AllGrayed();
    return TfmBookItemBase::IsControlEmpty(check);
}

// Puts a control into the state that IsControlEmpty reports as empty: index -1 for a radio pair,
// all entries gray for a check list.
void TfmComic::EmptyControl(TEditCheck* check)
{
    QWidget* control = check ? check->mControl : nullptr;
    const bool wasIgnoring = mIgnoreEvents;
    mIgnoreEvents = true;
    if (auto* radio = qobject_cast<TTriStateRadio*>(control))
        radio->SetIndex(-1);
    else if (TLookupCheckModel* checks = CheckModelOf(control))
        checks->GrayAll();
    else
        TfmBookItemBase::EmptyControl(check);
    // The earlier value is put back instead of false, so that a caller already suppressing events
    // keeps them suppressed after this call.
    mIgnoreEvents = wasIgnoring;
}

// Passes the choices of the genre and key category lists on as check fields in mCheckFieldList;
// the item itself is only compared here, not written.
void TfmComic::WriteCheckFields(TDataItem* item)
{
    // Only the write into the representative comic tells the caller.
    if (!IsBatchEdit() || !mCheckFieldList || item != mItem)
        return;
    AppendCheckField(*mCheckFieldList, dfGenre, *mDetailsPage->mGenreChecks);
    AppendCheckField(*mCheckFieldList, dfKeyCategory, *mValuePage->mKeyCategoryChecks);
}
