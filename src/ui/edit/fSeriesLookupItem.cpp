// The series dialogs.
#include "ui/edit/fSeriesLookupItem.h"

#include "comic/ComicFieldIDs.h"
#include "comic/cComicLookups.h"
#include "model/cLookupLists.h"
#include "model/cMetaInfo.h"
#include "services/Logger.h"
#include "model/ImageSearchParams.h"
#include "model/cRootItem.h"
#include "ui/edit/fDataItemImages.h"
#include "storage/cBookItemMetaInfo.h"
#include "storage/cBookItemRoot.h"
#include "storage/cBookLookups.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Wraps the literal as it is; no key is passed, unlike the LangText calls further down, which hand
// over a key together with the English text.
QString FormText(const char* english)
{
    return QString::fromUtf8(english);
}

// Packs several widgets into one container, so that a field and its buttons can be added to a form
// as a single row. The layout makes the container their parent, whatever parent they were created
// with.
QWidget* Row(QWidget* parent, std::initializer_list<QWidget*> widgets)
{
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    // The first widget gets stretch 1 and the rest 0, so extra width goes to the text field while
    // the buttons keep their size.
    for (QWidget* widget : widgets)
        row->addWidget(widget, widget == *widgets.begin() ? 1 : 0);
    return box;
}

} // namespace

// Turns the text of the masked ISSN box into the value to store. An untouched box still yields the
// mask's fixed hyphen, so "-" alone, like blanks, counts as no ISSN and gives an empty string. Any
// other text is returned unchanged, with no check of its digits or length.
QString TfmSeriesLookupItem::StoredISSN(const QString& text)
{
    if (text == QString(10, QLatin1Char(' ')) || text == QLatin1String("    -    ") || text.trimmed() == QLatin1String("-")
        || text.trimmed().isEmpty())
        return QString();
    return text;
}

TfmSeriesLookupItem::TfmSeriesLookupItem(QWidget* owner) : TfmSortLookupItem(owner)
{
    setWindowTitle(FormText("Series"));
    seIssueCount = new QSpinBox(tsGeneral);
    seIssueCount->setObjectName(QStringLiteral("seIssueCount"));
    // QSpinBox clamps to its range, so ShowItem passing 12000 would show 10000.
    seIssueCount->setRange(0, 10000);
    AddGeneralRow(FormText("Number of Issues"), seIssueCount);
    cbFrequency = new QComboBox(tsGeneral);
    cbFrequency->setObjectName(QStringLiteral("cbFrequency"));
    // Editable, so that a name not yet in the list can be typed; UpdateItem therefore works from
    // the text, not from the selected index.
    cbFrequency->setEditable(true);
    btFrequency = new QPushButton(QStringLiteral("..."), tsGeneral);
    btFrequency->setObjectName(QStringLiteral("btFrequency"));
    AddGeneralRow(FormText("Frequency"), Row(tsGeneral, {cbFrequency, btFrequency}));
    edISSN = new QLineEdit(tsGeneral);
    edISSN->setObjectName(QStringLiteral("edISSN"));
    edISSN->setInputMask(QStringLiteral("0000-000A;_"));
    AddGeneralRow(FormText("ISSN"), edISSN);
    edSeriesURL = new QLineEdit(tsGeneral);
    edSeriesURL->setObjectName(QStringLiteral("edSeriesURL"));
    btSeriesURL = new QPushButton(FormText("Go"), tsGeneral);
    btSeriesURL->setObjectName(QStringLiteral("btSeriesURL"));
    AddGeneralRow(FormText("URL"), Row(tsGeneral, {edSeriesURL, btSeriesURL}));
    ckComplete = new QCheckBox(FormText("Complete"), tsGeneral);
    ckComplete->setObjectName(QStringLiteral("ckComplete"));
    AddGeneralRow(QString(), ckComplete);
    btClearKvxSeriesID = new QPushButton(FormText("Clear Kvx ID"), tsGeneral);
    btClearKvxSeriesID->setObjectName(QStringLiteral("btClearKvxSeriesID"));
    AddGeneralRow(QString(), btClearKvxSeriesID);

    tsBackdrop = new QWidget(pcMain);
    auto* backdrop = new QVBoxLayout(tsBackdrop);
    edBackdrop = new QLineEdit(tsBackdrop);
    edBackdrop->setObjectName(QStringLiteral("edBackdrop"));
    // Read-only because the path comes only from ShowItem, Browse, Clear and the online search.
    // Each of them also reloads the picture and refreshes the Clear button, which typing would not
    // do.
    edBackdrop->setReadOnly(true);
    btBrowseBackdrop = new QPushButton(FormText("Browse..."), tsBackdrop);
    btClearBackdrop = new QPushButton(FormText("Clear"), tsBackdrop);
    btFindBackdrop = new QPushButton(LangText(QStringLiteral("strFindBackdrop"), QStringLiteral("Find Online")),
                                     tsBackdrop);
    backdrop->addWidget(Row(tsBackdrop, {edBackdrop, btBrowseBackdrop, btClearBackdrop, btFindBackdrop}));
    imBackdrop = new QLabel(tsBackdrop);
    imBackdrop->setFixedSize(280, 200);
    backdrop->addWidget(imBackdrop);
    backdrop->addStretch();
    pcMain->addTab(tsBackdrop, FormText("Backdrop"));

    connect(btSeriesURL, &QPushButton::clicked, this, [this] { OpenAddressOf(edSeriesURL); });
    connect(btClearKvxSeriesID, &QPushButton::clicked, this, [this] { btClearKvxSeriesIDClick(); });
    connect(btFrequency, &QPushButton::clicked, this, [this] { btFrequencyClick(); });
    connect(btFindBackdrop, &QPushButton::clicked, this, [this] { btFindBackdropClick(); });
    connect(btClearBackdrop, &QPushButton::clicked, this, [this] {
        edBackdrop->clear();
        LoadPicture(QString(), imBackdrop);
        UpdateBackdropCommands();
    });
    connect(btBrowseBackdrop, &QPushButton::clicked, this, [this] {
        BrowsePicture(edBackdrop, imBackdrop);
        UpdateBackdropCommands();
    });
}

// Has the function-pointer form in which btFrequencyClick hands a dialog class to OpenForm. The
// caller owns the returned dialog.
std::unique_ptr<TfmLookupItemBase> TfmSeriesLookupItem::CreateInstance(QWidget* owner)
{
    return std::make_unique<TfmSeriesLookupItem>(owner);
}

void TfmSeriesLookupItem::showEvent(QShowEvent* event)
{
    // Filling also wipes the combo's edit text, so a frequency set by ShowItem lasts only when it
    // is set after this call.
    FillFrequencies();
    btGenerateSortName->setText(QString());
    TfmSortLookupItem::showEvent(event);
}

// Rebuilds the drop-down from the frequency list of the collection that mList belongs to. Without
// a list, a book root or a frequency list the combo stays empty. The current text is lost, so a
// caller that needs it must set it again.
void TfmSeriesLookupItem::FillFrequencies()
{
    cbFrequency->clear();
    auto* root = dynamic_cast<TBookItemRoot*>(mList ? mList->GetMyRoot() : nullptr);
    if (!root || !root->FrequencyList())
        return;
    TLookupListEntries entries;
    root->FrequencyList()->ListAll(entries, true, 1);
    // The blank first entry lets the user choose no frequency; UpdateItem turns it into a null
    // value.
    cbFrequency->addItem(QString());
    for (const TLookupListEntry& entry : entries)
        cbFrequency->addItem(entry.text);
}

void TfmSeriesLookupItem::ShowItem(TLookupItem* item)
{
    // A requested ID clearing belongs to one series. Showing another item drops the request, while
    // showing the same one again keeps it, and the button below then stays disabled.
    if (item != mPendingItem)
        mClearKvxIDPending = false;
    if (auto* series = dynamic_cast<TSeriesLookupItem*>(item)) {
        seIssueCount->setValue(series->IssueCount());
        cbFrequency->setCurrentText(TLookupItem::SafeName(series->Frequency()));
        edISSN->setText(series->ISSN());
        edSeriesURL->setText(series->Url());
        ckComplete->setChecked(series->Complete());
        edBackdrop->setText(series->Backdrop());
        btClearKvxSeriesID->setEnabled(series->KvxSeriesID() > 0 && !mClearKvxIDPending);
    }
    TfmSortLookupItem::ShowItem(item);
    // Must follow the setText of the path above, since both the picture and the Clear button are
    // derived from that field.
    LoadPicture(edBackdrop->text(), imBackdrop);
    UpdateBackdropCommands();
}

// Writes the controls into the item given, which need not be mItem. Inherited fields go first; an
// item that is no series gets only those.
void TfmSeriesLookupItem::UpdateItem(TLookupItem* item)
{
    TfmSortLookupItem::UpdateItem(item);
    auto* series = dynamic_cast<TSeriesLookupItem*>(item);
    if (!series)
        return;
    series->SetIssueCount(seIssueCount->value());
    auto* root = dynamic_cast<TBookItemRoot*>(mList ? mList->GetMyRoot() : nullptr);
    // Trimmed first, so a box holding only blanks counts as empty and sets a null frequency
    // instead of adding a blank value to the list. Null is also set when no frequency list can be
    // reached.
    const QString frequency = cbFrequency->currentText().trimmed();
    // A typed new frequency becomes a value of the frequency list.
    series->SetFrequency(root && root->FrequencyList() && !frequency.isEmpty()
                             ? root->FrequencyList()->GetLookupItemByName(frequency)
                             : nullptr);
    series->SetISSN(StoredISSN(edISSN->text()));
    series->SetUrl(edSeriesURL->text().trimmed());
    series->SetComplete(ckComplete->isChecked());
    series->SetBackdrop(edBackdrop->text());
    // The copy the duplicate check writes into is no stored series: only the
    // dialog's own series is unlinked, and its comics with it.
    if (item == mItem && mClearKvxIDPending && mPendingItem == item) {
        series->SetKvxSeriesID(0);
        // Comics carry a series ID of their own, so each item of the collection whose series field
        // points to this value is cleared too.
        if (TRootItem* owner = item->GetMyRoot()) {
            for (TDataItem* comic : *owner->ItemList())
                if (comic && comic->getValueAsLookupItemByID(BookFieldID::dfSeries, false) == item)
                    comic->ClearSeriesID();
        }
        // The request is used up here, so a later update of the same series does not walk the
        // collection again.
        mClearKvxIDPending = false;
        mPendingItem = nullptr;
    }
}

// Only notes the request and the series it is meant for. The ID and the comics stay untouched
// until UpdateItem runs for this same item; the disabled button shows that the request is pending.
void TfmSeriesLookupItem::btClearKvxSeriesIDClick()
{
    if (!mItem)
        return;
    mClearKvxIDPending = true;
    mPendingItem = mItem;
    btClearKvxSeriesID->setEnabled(false);
}

// Edits the frequency named in the combo in its own dialog. The name is only looked up here, not
// created, so an empty or unknown one does nothing; new names enter the list in UpdateItem.
void TfmSeriesLookupItem::btFrequencyClick()
{
    auto* root = dynamic_cast<TBookItemRoot*>(mList ? mList->GetMyRoot() : nullptr);
    TLookupList* frequencies = root ? root->FrequencyList() : nullptr;
    TLookupItem* value = frequencies ? frequencies->FindLookupItemByName(cbFrequency->currentText()) : nullptr;
    if (!value)
        return;
    const QString caption = LangText(QStringLiteral("kEdit"), QStringLiteral("Edit")) + QLatin1Char(' ')
                          + FormText("Frequency");
    if (OpenForm(&TfmSortLookupItem::CreateInstance, this, value, frequencies, caption, false)) {
        // After an edit the name may differ, so the list is told, the drop-down is rebuilt, and
        // the new name is set last because the rebuild empties the edit text.
        frequencies->ItemChanged(value);
        FillFrequencies();
        cbFrequency->setCurrentText(value->DisplayName());
    }
}

// Runs the image search supplied by EditImageServices and puts its result in the backdrop field.
// Nothing happens without an item or when no search function is set; the series itself takes the
// path only in UpdateItem.
void TfmSeriesLookupItem::btFindBackdropClick()
{
    const auto& window = EditImageServices().SearchImages;
    if (!mItem || !window)
        return;
    // The series' name, the collection's item name and "wallpaper" find
    // backdrops of the series.
    TRootItem* root = mList ? mList->GetMyRoot() : nullptr;
    std::vector<TKeyword> keywords = {
        {QStringLiteral("string"), mItem->GetDisplayString(), true},
        {QStringLiteral("string"), root ? root->getXMLItemTag() : QStringLiteral("comic"), true},
        {QStringLiteral("string"), QStringLiteral("wallpaper"), true}};
    // The ID entry must stay first, as the code below addresses it by position. With ID 42 the
    // search gets kvxseriesid=42 and imagetype=backdrop; with ID 0 the first entry is erased and
    // only imagetype remains.
    std::vector<TImageParam> searchParams = {{QStringLiteral("kvxseriesid"), QString()},
                                             {QStringLiteral("imagetype"), QStringLiteral("backdrop")}};
    const auto* series = dynamic_cast<TSeriesLookupItem*>(mItem);
    if (series && series->KvxSeriesID() > 0)
        searchParams[0].ParamValue = QString::number(series->KvxSeriesID());
    else
        searchParams.erase(searchParams.begin());
    std::vector<TImageParam> notificationParams;
    TImageSearchRequest request;
    request.caption = LangText(QStringLiteral("strFindBackdrop"), QStringLiteral("Find Backdrop"));
    // The request holds pointers to local vectors, so they must outlive the call to the search
    // window and must not be used after this method returns.
    request.keywords = &keywords;
    request.searchParams = &searchParams;
    request.notificationParams = &notificationParams;
    request.notify = false;
    // Matches the preview label: 280 / 200 = 1.4.
    request.aspectRatio = 1.4;
    request.showKeywordArea = true;
    const QString found = window(this, request);
    // An empty result leaves the current backdrop as it is.
    if (found.isEmpty())
        return;
    edBackdrop->setText(found);
    LoadPicture(found, imBackdrop);
    UpdateBackdropCommands();
}

// Enables Clear only while a path is shown. No text signal is connected to the field, so every
// piece of code that changes it has to call this afterwards.
void TfmSeriesLookupItem::UpdateBackdropCommands()
{
    const bool hasFile = edBackdrop->isEnabled() && !edBackdrop->text().isEmpty();
    btClearBackdrop->setEnabled(hasFile);
}

// ----- TfmSeriesLookupItemComic -----

TfmSeriesLookupItemComic::TfmSeriesLookupItemComic(QWidget* owner) : TfmSeriesLookupItem(owner)
{
    ckHideMissing = new QCheckBox(FormText("Hide from Missing Comics"), tsGeneral);
    ckHideMissing->setObjectName(QStringLiteral("ckHideMissing"));
    AddGeneralRow(QString(), ckHideMissing);
}

std::unique_ptr<TfmLookupItemBase> TfmSeriesLookupItemComic::CreateInstance(QWidget* owner)
{
    return std::make_unique<TfmSeriesLookupItemComic>(owner);
}

void TfmSeriesLookupItemComic::showEvent(QShowEvent* event)
{
    TRootItem* root = mList ? mList->GetMyRoot() : nullptr;
    // Takes the caption from the collection's own field definition when there is one; otherwise
    // the text set in the constructor stays.
    if (TDataField* field = root && root->MetaInfo() ? root->MetaInfo()->FieldList().getField(ComicFieldID::lfIgnoreMissing) : nullptr)
        ckHideMissing->setText(field->name());
    TfmSeriesLookupItem::showEvent(event);
}

void TfmSeriesLookupItemComic::ShowItem(TLookupItem* item)
{
    auto* series = dynamic_cast<TComicSeriesLookupItem*>(item);
    // A null item, or one that is no comic series, shows as unchecked, so the tick of the item
    // shown before does not linger.
    ckHideMissing->setChecked(series && series->IgnoreMissing());
    TfmSeriesLookupItem::ShowItem(item);
}

void TfmSeriesLookupItemComic::UpdateItem(TLookupItem* item)
{
    // The shared series fields are written first; the tick is then stored only if the item is a
    // comic series.
    TfmSeriesLookupItem::UpdateItem(item);
    if (auto* series = dynamic_cast<TComicSeriesLookupItem*>(item))
        series->SetIgnoreMissing(ckHideMissing->isChecked());
}
