/*
 * Gives the output dialogs their common parts: stored settings, the choice between all and
 * selected items, the preset menu, help and the file row. TOutputDialog sets the course of a
 * dialog, with FirstShow() on the first show and SaveSettings() whenever it ends. TExportDialog
 * adds the two item buttons and TExportToFileDialog the file name. ItemsBox() and AddFileRow()
 * create the widgets that the other methods use without a null test, so a dialog has to call them
 * while it is being built.
 */
#include "ui/output/cOutputDialogs.h"

#include "filters/cFieldListManager.h"
#include "model/cFieldRefs.h"
#include "model/cRootItem.h"
#include "services/TextUtils.h"
#include "services/cVellorPrefs.h"
#include "platform/registry/Registry.h"
#include "ui/common/cFormPlacement.h"
#include "ui/filters/fManagePresets.h"

#include <QCursor>
#include <QMenu>
#include <QRadioButton>

namespace OutputDialogs {

// The fallback also serves when there is no Prefs object, so the dialogs open with their defaults
// then.
QString ReadString(const QString& section, const QString& name, const QString& fallback)
{
    return Prefs ? Prefs->Ini().ReadString(section, name, fallback) : fallback;
}

int ReadInteger(const QString& section, const QString& name, int fallback)
{
    return Prefs ? Prefs->Ini().ReadInteger(section, name, fallback) : fallback;
}

bool ReadBool(const QString& section, const QString& name, bool fallback)
{
    return Prefs ? Prefs->Ini().ReadBool(section, name, fallback) : fallback;
}

// Without Prefs the value is dropped silently, and the next read gives the fallback.
void WriteString(const QString& section, const QString& name, const QString& value)
{
    if (Prefs)
        Prefs->Ini().WriteString(section, name, value);
}

void WriteInteger(const QString& section, const QString& name, int value)
{
    if (Prefs)
        Prefs->Ini().WriteInteger(section, name, value);
}

void WriteBool(const QString& section, const QString& name, bool value)
{
    if (Prefs)
        Prefs->Ini().WriteBool(section, name, value);
}

void RestorePlacement(QWidget* form)
{
    // With an empty root there is no key to store a placement under, so both reading and saving
    // are skipped.
    if (Prefs && !Prefs->RegistryRoot().isEmpty())
        TFormPlacement::RestorePlacement(form, Prefs->RegistryRoot());
}

void SavePlacement(QWidget* form)
{
    if (Prefs && !Prefs->RegistryRoot().isEmpty())
        TFormPlacement::SavePlacement(form, Prefs->RegistryRoot());
}

// With a root that shows 120 items and a selection of 3 the captions end in "(120)" and "(3)". The
// selection counts only when its list type is 2; otherwise its button is disabled and shows 0.
// Without a root the names fall back to "Item" and "Items" and the first count is 0.
void UpdateSelectionCaptions(const TExportSource& source, QRadioButton* all, QRadioButton* selected)
{
    const QString plural = source.root ? source.root->GetMainItemPlural() : QStringLiteral("Items");
    const QString singular = source.root ? source.root->GetMainItemName() : QStringLiteral("Item");
    const int shown = source.root ? source.root->FilteredItemList().Count() : 0;
    all->setText(QStringLiteral("All %1 (%2)").arg(plural).arg(shown));
    const bool available = source.selection && source.selListType == 2;
    const int count = available ? source.selection->Count() : 0;
    selected->setEnabled(available);
    selected->setText(QStringLiteral("Selected %1 (%2)").arg(SingularOrPlural(singular, plural, count)).arg(count));
}

// Relies on the enabled state that UpdateSelectionCaptions() sets, so call that first. Two or more
// selected items switch the choice to the selection, even if "all" was stored; a single one leaves
// the choice alone. The second test moves the choice away from a disabled button.
void FixSelectionChoice(const TExportSource& source, QRadioButton* all, QRadioButton* selected)
{
    if (source.selection && source.selection->Count() > 1 && selected->isEnabled())
        selected->setChecked(true);
    if (selected->isChecked() && !selected->isEnabled())
        all->setChecked(true);
}

// The list is cleared first, so a missing selection or root gives an empty list and not the other
// set of items.
void FillItemList(const TExportSource& source, bool selectedItems, TDataRefList& list)
{
    list.Clear();
    if (selectedItems && source.selection)
        list.AddList(source.selection);
    else if (!selectedItems && source.root)
        list.AddList(&source.root->FilteredItemList());
}

// The manager builds the entries and this function turns them into a menu at the mouse position.
// Choosing a preset makes it the active one and then calls changed; if accepts returns false, the
// active preset stays and changed is not called.
void PopupPresetMenu(QWidget* owner, int listType, int use, const std::function<void()>& changed,
                     const std::function<bool(TDataFieldRefList*)>& accepts)
{
    TFieldListManager* manager = FieldListManager();
    if (!manager)
        return;
    TFieldSetMenu entries;
    manager->InitFieldSetMenu(
        &entries, TListType(listType), use,
        [manager, listType, use, changed, accepts](int tag) {
            // The preset is looked up by its tag at the time of the click, and a tag that no
            // longer leads to one does nothing.
            if (TFieldListList* presets = manager->GetFieldListList(TListType(listType), use))
                if (TDataFieldRefList* preset = presets->getFieldList(tag)) {
                    if (accepts && !accepts(preset))
                        return;
                    manager->SetActiveFieldList(TListType(listType), use, preset);
                    if (changed)
                        changed();
                }
        },
        [owner, listType, use, changed] {
            // changed is called however that dialog was closed, because presets may have been
            // edited in it.
            TfmManagePresets::OpenForm(TListType(listType), use, owner);
            if (changed)
                changed();
        },
        83);
    QMenu menu(owner);
    for (const TFieldSetMenuItem& entry : entries.items) {
        if (entry.beginGroup)
            menu.addSeparator();
        QAction* action = menu.addAction(entry.caption);
        // An image index of 0 or more marks the entry with a check; a negative one leaves it
        // plain.
        action->setCheckable(entry.imageIndex >= 0);
        action->setChecked(entry.imageIndex >= 0);
        QObject::connect(action, &QAction::triggered, action, [click = entry.onClick] {
            if (click)
                click();
        });
    }
    // Blocks until the menu closes, which keeps the local entries and the menu alive while an
    // action runs.
    menu.exec(QCursor::pos());
}

// Null without a manager; SortCaption() accepts that.
TDataFieldRefList* ActivePreset(int listType, int use)
{
    TFieldListManager* manager = FieldListManager();
    return manager ? manager->GetActiveFieldList(TListType(listType), use) : nullptr;
}

QString SortCaption(TDataFieldRefList* order)
{
    if (!order || order->Count() == 0)
        return QStringLiteral("<undefined>");
    return QStringLiteral("Sort on ") + order->GetDisplayString();
}

} // namespace OutputDialogs

#include <QButtonGroup>
#include <QGroupBox>
#include <QVBoxLayout>

namespace OutputDialogs {

// Each button's id is its index in captions, which is what CheckedId() returns and Check()
// expects. A box named "grOrder" gets buttons named "grOrder0", "grOrder1" and so on. The box owns
// the layout, the group and the buttons, so the caller deletes nothing.
QButtonGroup* RadioGroup(QGroupBox* box, const QStringList& captions)
{
    auto* layout = new QVBoxLayout(box);
    auto* group = new QButtonGroup(box);
    for (int i = 0; i < captions.size(); ++i) {
        auto* button = new QRadioButton(captions[i], box);
        button->setObjectName(box->objectName() + QString::number(i));
        layout->addWidget(button);
        group->addButton(button, i);
    }
    return group;
}

int CheckedId(const QButtonGroup* group, int fallback)
{
    // QButtonGroup returns -1 when no button is checked.
    const int id = group->checkedId();
    return id < 0 ? fallback : id;
}

// An id without a button, such as a stored 7 in a group of three, selects the first one instead.
// An empty group is left as it is.
void Check(QButtonGroup* group, int id)
{
    if (QAbstractButton* button = group->button(id))
        button->setChecked(true);
    else if (QAbstractButton* first = group->button(0))
        first->setChecked(true);
}

} // namespace OutputDialogs

#include "global/dGlobalBase.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QShortcut>

namespace OutputDialogs {

QPushButton* AddHelp(QDialog* dialog, QDialogButtonBox* buttons, const QString& topic)
{
    QPushButton* help = buttons->addButton(QStringLiteral("&Help"), QDialogButtonBox::HelpRole);
    help->setObjectName(QStringLiteral("btHelp"));
    // Holds its own copy of the topic because it runs long after this function has returned. The
    // button and F1 share it, and dmGlobal is tested at each use.
    const auto show = [topic] {
        if (dmGlobal)
            dmGlobal->ShowHelpTopic(topic, QString());
    };
    QObject::connect(help, &QPushButton::clicked, dialog, show);
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), dialog);
    QObject::connect(f1, &QShortcut::activated, dialog, show);
    return help;
}

} // namespace OutputDialogs

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

namespace OutputDialogs {

// A null custom order reads "<not applicable>", but one that exists without fields reads
// "<undefined>". The main order reads "<undefined>" in both cases.
void ShowSortCaptions(QLabel* mainScreen, TDataFieldRefList* mainOrder, QLabel* custom, TDataFieldRefList* customOrder)
{
    mainScreen->setText(SortCaption(mainOrder));
    custom->setText(customOrder ? SortCaption(customOrder) : QStringLiteral("<not applicable>"));
}

// Hands the new edit and button back through the reference parameters; parent owns them. The row
// itself has no owner until the caller adds it to a layout.
QHBoxLayout* FileRow(QWidget* parent, QLineEdit*& edit, const QString& editName, QPushButton*& browse,
                     const QString& browseName)
{
    auto* row = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("&File:"), parent);
    row->addWidget(label);
    edit = new QLineEdit(parent);
    edit->setObjectName(editName);
    // The label's key goes to the field (without a buddy "&" would show).
    label->setBuddy(edit);
    row->addWidget(edit, 1);
    browse = new QPushButton(QStringLiteral("..."), parent);
    browse->setObjectName(browseName);
    row->addWidget(browse);
    return row;
}

TFileDialogData FileDialog(bool save, const QString& title, const QString& filter, const QString& defaultExt)
{
    TFileDialogData dialog;
    dialog.mSave = save;
    dialog.mTitle = title;
    dialog.mFilter = filter;
    dialog.mDefaultExt = defaultExt;
    return dialog;
}

// Takes the dialog data by value, so the start folder set here does not stick to the caller's
// copy. An empty box keeps the folder already in the data, and a cancelled dialog leaves the box
// unchanged.
void BrowseForFile(TFileDialogData dialog, QLineEdit* edit, QWidget* owner)
{
    if (!edit->text().isEmpty())
        dialog.mInitialDir = QFileInfo(edit->text()).absolutePath();
    if (ExecuteFileDialog(dialog, owner) && !dialog.mFileName.isEmpty())
        edit->setText(dialog.mFileName);
}

// With the suffix "csv", "list" becomes "list.csv" and "list.txt" stays. In "my.list" the part
// after the dot counts as a suffix, so that name stays as well.
void AddDefaultSuffix(QLineEdit* edit, const QString& suffix)
{
    const QString name = edit->text();
    if (!name.isEmpty() && QFileInfo(name).suffix().isEmpty())
        edit->setText(name + QLatin1Char('.') + suffix);
}

} // namespace OutputDialogs

using namespace OutputDialogs;

TOutputDialog::TOutputDialog(QWidget* owner) : QDialog(owner) {}

// Only Cancel and Help are connected here; btOK has no action until something else connects it.
void TOutputDialog::AddButtons(QBoxLayout* layout, const QString& okCaption, const QString& helpTopic)
{
    auto* buttons = new QDialogButtonBox(this);
    btOK = buttons->addButton(okCaption, QDialogButtonBox::AcceptRole);
    btOK->setObjectName(QStringLiteral("btOK"));
    btOK->setDefault(true);
    btCancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    AddHelp(this, buttons, helpTopic);
    layout->addWidget(buttons);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// mShown keeps a later show event from running FirstShow() again, which would happen after the
// user may have changed the controls.
void TOutputDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (mShown)
        return;
    mShown = true;
    FirstShow();
}

void TOutputDialog::done(int result)
{
    // Also runs on Cancel and Escape, so the choices are saved however the dialog ends.
    SaveSettings();
    QDialog::done(result);
}

TExportDialog::TExportDialog(const TExportSource& source, QWidget* owner) : TOutputDialog(owner), mSource(source) {}

void TExportDialog::UpdateSelectionCaptions()
{
    OutputDialogs::UpdateSelectionCaptions(mSource, rbAll, rbSelection);
}

// "All" always means list type 2; the selection brings its own type from the source.
int TExportDialog::GetListType() const
{
    return rbSelection->isChecked() ? mSource.selListType : 2;
}

int TExportDialog::GetSelectionType() const
{
    return rbSelection->isChecked() ? 1 : 0;
}

// The sort order depends on the checked button through GetListType(), so ask again after the
// choice changes. Null when the source has no mainSort function.
TDataFieldRefList* TExportDialog::GetMainScreenSortFields() const
{
    return mSource.mainSort ? mSource.mainSort(GetListType()) : nullptr;
}

// Both buttons have the box as parent, which makes them exclude each other. Neither is checked
// until LoadSelectionType() runs.
QGroupBox* TExportDialog::ItemsBox(QWidget* parent, const QString& title, const QString& allCaption,
                                   const QString& selectionCaption)
{
    auto* box = new QGroupBox(title, parent);
    box->setObjectName(QStringLiteral("grSelectionType"));
    auto* layout = new QVBoxLayout(box);
    rbAll = new QRadioButton(allCaption, box);
    rbAll->setObjectName(QStringLiteral("rbAll"));
    rbSelection = new QRadioButton(selectionCaption, box);
    rbSelection->setObjectName(QStringLiteral("rbSelection"));
    layout->addWidget(rbAll);
    layout->addWidget(rbSelection);
    return box;
}

void TExportDialog::ShowItemsTitle()
{
    const QString plural = mSource.root ? mSource.root->GetMainItemPlural() : QStringLiteral("Items");
    // Finds the box by the name that ItemsBox() gave it, so the two names must stay the same.
    if (auto* group = findChild<QGroupBox*>(QStringLiteral("grSelectionType")))
        group->setTitle(QStringLiteral("%1 to export").arg(plural));
}

void TExportDialog::LoadSelectionType(const QString& section)
{
    (ReadInteger(section, QStringLiteral("Selection Type"), 0) == 1 ? rbSelection : rbAll)->setChecked(true);
    // Comes after the stored choice has been set, since it adjusts that choice to the present
    // selection. A stored value other than 1 counts as "all".
    FixSelectionChoice(mSource, rbAll, rbSelection);
}

void TExportDialog::SaveSelectionType(const QString& section)
{
    WriteInteger(section, QStringLiteral("Selection Type"), GetSelectionType());
}

TExportToFileDialog::TExportToFileDialog(const TExportSource& source, TFileDialogData browse, QWidget* owner)
    : TExportDialog(source, owner), mBrowse(std::move(browse))
{
}

void TExportToFileDialog::AddFileRow(QBoxLayout* layout)
{
    layout->addLayout(FileRow(this, edFileName, QStringLiteral("edFileName"), btBrowse, QStringLiteral("btBrowse")));
    // mBrowse is passed as a copy, so each click starts from the same title, filter and extension.
    connect(btBrowse, &QPushButton::clicked, this, [this] { BrowseForFile(mBrowse, edFileName, this); });
    // Fires on Return or when the box loses focus, not when setText() changes the name, so adding
    // the suffix does not trigger it again.
    connect(edFileName, &QLineEdit::editingFinished, this, [this] { edFileNameExit(); });
}

void TExportToFileDialog::edFileNameExit()
{
    AddDefaultSuffix(edFileName, mBrowse.mDefaultExt);
}
