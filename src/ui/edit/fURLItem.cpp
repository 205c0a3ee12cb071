/*
 * Builds and runs the dialogs that edit one link: description, address and a radio choice of type.
 * Each radio's id is its position in a parallel list of stored type strings, so a translated
 * caption never reaches the data. Loading a link mutes the change handlers, fills the controls and
 * remembers the stored type; saving copies the controls back through WriteLink. The book and comic
 * dialogs swap in their own types each time a link is shown, before the shared loading looks up
 * the index.
 */
#include "ui/edit/fURLItem.h"

#include "model/cURLItem.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

// --- TfmURLItem ---

std::unique_ptr<TfmDataItemBase> TfmURLItem::CreateInstance(QWidget* owner)
{
    // The constructor is protected, so std::make_unique could not call it; the pointer is wrapped
    // by hand.
    return std::unique_ptr<TfmDataItemBase>(new TfmURLItem(owner));
}

TfmURLItem::TfmURLItem(QWidget* owner) : TfmDataItemBase(owner)
{
    setObjectName(QStringLiteral("fmURLItem"));
    setWindowTitle(QStringLiteral("URL"));
    resize(480, 300);
    auto* form = new QFormLayout(tsMain);
    edDescription = new QLineEdit(tsMain);
    edDescription->setObjectName(QStringLiteral("edDescription"));
    edURL = new QLineEdit(tsMain);
    edURL->setObjectName(QStringLiteral("edURL"));
    rgType = new QGroupBox(QStringLiteral("Type"), tsMain);
    rgType->setObjectName(QStringLiteral("rgType"));
    mTypeLayout = new QVBoxLayout(rgType);
    mTypeButtons = new QButtonGroup(this);
    mTypeButtons->setExclusive(true);
    form->addRow(QStringLiteral("&Description"), edDescription);
    form->addRow(QStringLiteral("&URL"), edURL);
    form->addRow(rgType);
    SetTypes({QStringLiteral("Movie"), QStringLiteral("Image"), QStringLiteral("Other")},
             {QStringLiteral("Movie"), QStringLiteral("Image"), QStringLiteral("Other")});

    connect(edDescription, &QLineEdit::textChanged, this, [this] {
        if (mIgnoreEvents)
            return;
        UpdateFormCaption();
        UpdateInterface();
    });
    connect(edURL, &QLineEdit::textChanged, this, [this] {
        if (!mIgnoreEvents)
            UpdateInterface();
    });
    // Connected to the group and not to the radios, so it goes on working after SetTypes replaces
    // them. idClicked comes from user clicks, not from the setChecked calls in SetTypeIndex.
    connect(mTypeButtons, &QButtonGroup::idClicked, this, [this] {
        if (mIgnoreEvents)
            return;
        UpdateFormCaption();
        UpdateInterface();
    });
    // Virtual calls made while this constructor runs stop at TfmURLItem, so the book and comic
    // type lists cannot come from here; their ShowItem builds them.
    FormCreate();
}

TfmURLItem::~TfmURLItem() = default;

// Captions and values must have the same length and order, because radio i shows captions[i] and
// stores values[i]. The rebuild drops the current choice, so SetTypeIndex has to follow it.
void TfmURLItem::SetTypes(const QStringList& captions, const QStringList& values)
{
    // buttons() returns a list of its own, so removing and deleting buttons does not disturb the
    // loop.
    for (QAbstractButton* button : mTypeButtons->buttons()) {
        mTypeButtons->removeButton(button);
        delete button;
    }
    mTypeValues = values;
    for (int i = 0; i < captions.size(); ++i) {
        auto* radio = new QRadioButton(captions.at(i), rgType);
        radio->setObjectName(QStringLiteral("rgType_%1").arg(i));
        mTypeLayout->addWidget(radio);
        mTypeButtons->addButton(radio, i);
    }
}

int TfmURLItem::TypeIndex() const
{
    return mTypeButtons->checkedId();
}

// Ids start at 0, so -1 matches no button and leaves every radio unchecked.
void TfmURLItem::SetTypeIndex(int index)
{
    // An exclusive group cannot show "none" by unchecking its last button.
    mTypeButtons->setExclusive(false);
    for (QAbstractButton* button : mTypeButtons->buttons())
        button->setChecked(mTypeButtons->id(button) == index);
    mTypeButtons->setExclusive(true);
}

void TfmURLItem::InitTypeList()
{
    UpdateInterface();
}

void TfmURLItem::showEvent(QShowEvent* event)
{
    TfmDataItemBase::showEvent(event);
    btNext->setVisible(mEntryMode == emAdd || mEntryMode == emEdit);
    pcMain->setTabVisible(pcMain->indexOf(tsUserDefined), false);
    pcMain->setCurrentWidget(tsMain);
    UpdateInterface();
    edDescription->setFocus(Qt::OtherFocusReason);
}

void TfmURLItem::ShowItem(TDataItem* item)
{
    TfmDataItemBase::ShowItem(item);
    auto* link = dynamic_cast<TTypedURLItem*>(item);
    // The earlier flag is put back instead of false, so a caller that had already muted the events
    // keeps them muted.
    const bool was = mIgnoreEvents;
    mIgnoreEvents = true;
    edDescription->setText(link ? link->Description() : QString());
    edURL->setText(link ? link->URL() : QString());
    // Set before UpdateInterface, which reads it to decide whether the type group shows at all.
    mCurrentURLType = link ? link->URLType() : QString();
    // A type the dialog does not offer shows no choice and is kept.
    SetTypeIndex(int(mTypeValues.indexOf(mCurrentURLType)));
    mIgnoreEvents = was;
    UpdateInterface();
}

void TfmURLItem::WriteLink(TDataItem* item) const
{
    auto* link = dynamic_cast<TTypedURLItem*>(item);
    if (!link)
        return;
    link->SetDescription(edDescription->text());
    link->SetURL(edURL->text());
    const int index = TypeIndex();
    // With no radio checked the index is -1 and the link keeps its stored type. isHidden() is
    // asked because isVisible() would also be false while the window itself is not shown.
    if (!rgType->isHidden() && index >= 0 && index < mTypeValues.size())
        link->SetURLType(mTypeValues.at(index));
}

void TfmURLItem::UpdateItem(TDataItem* item, bool updateFromShallowCopies)
{
    TfmDataItemBase::UpdateItem(item, updateFromShallowCopies);
    WriteLink(item);
}

// A checked radio gives its caption, for example "Movie: Trailer"; with none checked or the group
// hidden, the stored type is used.
void TfmURLItem::UpdateFormCaption()
{
    const int index = TypeIndex();
    QString type = mCurrentURLType;
    if (!rgType->isHidden() && index >= 0)
        if (QAbstractButton* button = mTypeButtons->button(index))
            type = button->text();
    setWindowTitle(type + QStringLiteral(": ") + edDescription->text());
}

void TfmURLItem::UpdateInterface()
{
    TfmDataItemBase::UpdateInterface();
    // The group is created after both edits, so once it exists the edits read below exist too.
    if (!rgType)
        return;
    // Web links have no type choice.
    const bool typed = mCurrentURLType != kURLTypeURL;
    rgType->setVisible(typed);
    rgType->setEnabled(typed);
    const bool complete = !edDescription->text().isEmpty() && !edURL->text().isEmpty();
    btOK->setEnabled(complete);
    // An incomplete link blocks Next only while adding: in emEdit an empty address disables OK but
    // still lets the user step on.
    btNext->setEnabled(mNextAllowed && (complete || mEntryMode != emAdd));
}

QWidget* TfmURLItem::DefaultActiveControl()
{
    return edDescription;
}

// --- TfmBookURLItem ---

std::unique_ptr<TfmDataItemBase> TfmBookURLItem::CreateInstance(QWidget* owner)
{
    return std::unique_ptr<TfmDataItemBase>(new TfmBookURLItem(owner));
}

TfmBookURLItem::TfmBookURLItem(QWidget* owner) : TfmURLItem(owner)
{
    setObjectName(QStringLiteral("fmBookURLItem"));
}

void TfmBookURLItem::InitTypeList()
{
    SetTypes({LangText(QStringLiteral("strLinkTypeImage"), QStringLiteral("Image")),
              LangText(QStringLiteral("strLinkTypeeBook"), QStringLiteral("eBook")),
              LangText(QStringLiteral("strLinkTypeAudioBook"), QStringLiteral("Audio Book")),
              LangText(QStringLiteral("strLinkTypeOther"), QStringLiteral("Other"))},
             {QStringLiteral("Image"), QStringLiteral("eBook"), QStringLiteral("Audio Book"), QStringLiteral("Other")});
    TfmURLItem::InitTypeList();
}

// The types must be in place first, since the shared ShowItem looks the stored type up in them.
void TfmBookURLItem::ShowItem(TDataItem* item)
{
    InitTypeList();
    TfmURLItem::ShowItem(item);
}

// Writes the link's own fields only; TfmURLItem::UpdateItem and the base write it calls are not
// run.
void TfmBookURLItem::UpdateItem(TDataItem* item, bool /*updateFromShallowCopies*/)
{
    WriteLink(item);
}

// --- TfmComicURLItem ---

std::unique_ptr<TfmDataItemBase> TfmComicURLItem::CreateInstance(QWidget* owner)
{
    return std::unique_ptr<TfmDataItemBase>(new TfmComicURLItem(owner));
}

TfmComicURLItem::TfmComicURLItem(QWidget* owner) : TfmURLItem(owner)
{
    setObjectName(QStringLiteral("fmComicURLItem"));
}

void TfmComicURLItem::InitTypeList()
{
    // Image is index 0 here but index 1 in the list set by the base constructor, so an index has
    // meaning only together with TypeValues().
    SetTypes({LangText(QStringLiteral("strLinkTypeImage"), QStringLiteral("Image")),
              LangText(QStringLiteral("strLinkTypeMovie"), QStringLiteral("Movie")),
              LangText(QStringLiteral("strLinkTypeOther"), QStringLiteral("Other"))},
             {QStringLiteral("Image"), QStringLiteral("Movie"), QStringLiteral("Other")});
    TfmURLItem::InitTypeList();
}

void TfmComicURLItem::ShowItem(TDataItem* item)
{
    InitTypeList();
    TfmURLItem::ShowItem(item);
}

void TfmComicURLItem::UpdateItem(TDataItem* item, bool /*updateFromShallowCopies*/)
{
    WriteLink(item);
}
