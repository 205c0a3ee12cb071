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
    if (Prefs && !Prefs->RegistryRoot().isEmpty())
        TFormPlacement::RestorePlacement(form, Prefs->RegistryRoot());
}

void SavePlacement(QWidget* form)
{
    if (Prefs && !Prefs->RegistryRoot().isEmpty())
        TFormPlacement::SavePlacement(form, Prefs->RegistryRoot());
}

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

void FixSelectionChoice(const TExportSource& source, QRadioButton* all, QRadioButton* selected)
{
    if (source.selection && source.selection->Count() > 1 && selected->isEnabled())
        selected->setChecked(true);
    if (selected->isChecked() && !selected->isEnabled())
        all->setChecked(true);
}

void FillItemList(const TExportSource& source, bool selectedItems, TDataRefList& list)
{
    list.Clear();
    if (selectedItems && source.selection)
        list.AddList(source.selection);
    else if (!selectedItems && source.root)
        list.AddList(&source.root->FilteredItemList());
}

void PopupPresetMenu(QWidget* owner, int listType, int use, const std::function<void()>& changed)
{
    TFieldListManager* manager = FieldListManager();
    if (!manager)
        return;
    TFieldSetMenu entries;
    manager->InitFieldSetMenu(
        &entries, TListType(listType), use,
        [manager, listType, use, changed](int tag) {
            if (TFieldListList* presets = manager->GetFieldListList(TListType(listType), use))
                if (TDataFieldRefList* preset = presets->getFieldList(tag)) {
                    manager->SetActiveFieldList(TListType(listType), use, preset);
                    if (changed)
                        changed();
                }
        },
        [owner, listType, use, changed] {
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
        action->setCheckable(entry.imageIndex >= 0);
        action->setChecked(entry.imageIndex >= 0);
        QObject::connect(action, &QAction::triggered, action, [click = entry.onClick] {
            if (click)
                click();
        });
    }
    menu.exec(QCursor::pos());
}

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
    const int id = group->checkedId();
    return id < 0 ? fallback : id;
}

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
