#include "ui/tools/fUserDefinedFields.h"

#include "model/cDataFields.h"
#include "model/cMetaInfo.h"
#include "model/cRootItem.h"
#include "services/MessageDialogs.h"
#include "services/cVellorPrefs.h"
#include "services/fProcess.h"
#include "ui/common/cAppFonts.h"
#include "ui/common/cFormPlacement.h"
#include "ui/common/fCheckBoxMsg.h"
#include "ui/common/GlobalModuleUi.h"
#include "ui/edit/fUserDefinedFields.h"
#include "ui/edit/frPartialDate.h"

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDialogButtonBox>
#include <QDropEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kKeyRole = Qt::UserRole;
constexpr int kGroupTypesRole = Qt::UserRole + 1;
constexpr int kNoKey = 0;
constexpr int kColName = 0;
constexpr int kColType = 1;
constexpr int kColDefault = 2;

QString TypeCaption(TUserFieldType type)
{
    static const char* const kEnglish[] = {"Text", "Pick List", "Number", "Decimal Number", "Yes/No", "Date",
                                           "Multiple Pick List"};
    return LangText(QStringLiteral("strType_") + UserFieldTypeName(type), QString::fromLatin1(kEnglish[type]));
}

QVariant ListTypesValue(const TListTypeSet& set)
{
    QVariantList members;
    for (int type = 0; type < 256; ++type)
        if (set.Contains(type))
            members << type;
    return members;
}

TListTypeSet ListTypesFrom(const QVariant& value)
{
    TListTypeSet set;
    for (const QVariant& member : value.toList())
        set.Include(member.toInt());
    return set;
}

QString ListTypeCaption(TListType type)
{
    if (type == kListTypeMain)
        return LangText(QStringLiteral("strItemType_2"), QStringLiteral("Comics"));
    if (type == kListTypeSection)
        return LangText(QStringLiteral("strItemType_4"), QStringLiteral("Stories"));
    return LangText(QStringLiteral("strItemType_") + QString::number(type), QString::number(type));
}

// A date default typed in display form (the short date) or stored form
// ("dd-mm-yyyy"), kept in stored form; empty when it is no date.
QString StoredDate(const QString& text)
{
    static const QRegularExpression stored(QStringLiteral("^\\d{1,2}-\\d{1,2}-\\d{1,4}$"));
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || stored.match(trimmed).hasMatch())
        return trimmed;
    for (const char* format : {"M/d/yyyy", "d.M.yyyy", "yyyy-MM-dd", "d/M/yyyy"}) {
        const QDate date = QDate::fromString(trimmed, QString::fromLatin1(format));
        if (date.isValid())
            return date.toString(QStringLiteral("dd-MM-yyyy"));
    }
    return QString();
}

// The editors of the tree's type and default columns.
class TFieldDelegate : public QStyledItemDelegate {
public:
    TFieldDelegate(TfmUserDefinedFields* form) : QStyledItemDelegate(form), mForm(form) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QTreeWidgetItem* node = mForm->cxTreeFields->itemFromIndex(index);
        const TUserDefinedFieldDefinition* definition = mForm->DefinitionOf(node);
        if (!definition)
            return nullptr;
        if (index.column() == kColType) {
            auto* types = new QComboBox(parent);
            for (int type = ftString; type <= ftMultiLookup; ++type)
                types->addItem(TypeCaption(TUserFieldType(type)));
            return types;
        }
        if (index.column() == kColDefault) {
            switch (definition->mFieldType) {
            case ftNumber: {
                auto* edit = new QLineEdit(parent);
                edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?\\d{0,9}")), edit));
                return edit;
            }
            case ftFloat: {
                auto* edit = new QLineEdit(parent);
                edit->setValidator(new QRegularExpressionValidator(
                    QRegularExpression(QStringLiteral("-?\\d+[.,]?(\\d{1,2})?")), edit));
                return edit;
            }
            case ftBool: {
                auto* choice = new QComboBox(parent);
                choice->addItems({QString(), UserYesText(), UserNoText()});
                return choice;
            }
            default:
                break;
            }
        }
        return QStyledItemDelegate::createEditor(parent, option, index);
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        if (auto* combo = qobject_cast<QComboBox*>(editor)) {
            combo->setCurrentIndex(std::max(0, combo->findText(index.data().toString())));
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        if (auto* combo = qobject_cast<QComboBox*>(editor)) {
            model->setData(index, combo->currentText());
            return;
        }
        QStyledItemDelegate::setModelData(editor, model, index);
    }

private:
    TfmUserDefinedFields* mForm;
};

} // namespace

// --- TUserFieldTree ---

TUserFieldTree::TUserFieldTree(QWidget* parent) : QTreeWidget(parent)
{
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::InternalMove);
}

void TUserFieldTree::dropEvent(QDropEvent* event)
{
    QTreeWidgetItem* dragged = currentItem();
    QTreeWidgetItem* target = itemAt(event->position().toPoint());
    // The editor moves the field itself and builds the tree again.
    event->setDropAction(Qt::IgnoreAction);
    event->accept();
    if (dragged && target && dragged != target && onDrop)
        onDrop(dragged, target);
}

// --- TfmUserDefinedFields ---

TfmUserDefinedFields::TWarning& TfmUserDefinedFields::WarningHook()
{
    static TWarning hook;
    return hook;
}

bool TfmUserDefinedFields::OpenForm(QWidget* owner, const TListTypeSet& listTypes)
{
    std::unique_ptr<TfmUserDefinedFields> dialog = CreateInstance(owner, listTypes);
    return dialog->exec() == QDialog::Accepted;
}

std::unique_ptr<TfmUserDefinedFields> TfmUserDefinedFields::CreateInstance(QWidget* owner,
                                                                           const TListTypeSet& listTypes)
{
    return std::unique_ptr<TfmUserDefinedFields>(new TfmUserDefinedFields(owner, listTypes));
}

TfmUserDefinedFields::TfmUserDefinedFields(QWidget* owner, const TListTypeSet& listTypes)
    : QDialog(owner), mListTypes(listTypes)
{
    setObjectName(QStringLiteral("fmUserDefinedFields"));
    setWindowTitle(LangText(QStringLiteral("strManageUDFCaption"), QStringLiteral("Manage User Defined Fields")));
    resize(980, 600);
    for (int type = 0; type < 256; ++type)
        if (mListTypes.Contains(type))
            mListTypeOrder.push_back(TListType(type));
    if (mListTypeOrder.empty())
        mListTypeOrder.push_back(kListTypeMain);

    auto* headerLabel = new QLabel(LangText(QStringLiteral("strHeaderTitle"), QStringLiteral("&Header title:")), this);
    edHeader = new QLineEdit(this);
    edHeader->setObjectName(QStringLiteral("edHeader"));
    headerLabel->setBuddy(edHeader);

    cmdAddField = new QToolButton(this);
    cmdAddField->setObjectName(QStringLiteral("cmdAddField"));
    cmdAddField->setText(LangText(QStringLiteral("strAddField"), QStringLiteral("&Add")));
    cmdAddField->setPopupMode(QToolButton::InstantPopup);
    pmFieldTypes = new QMenu(cmdAddField);
    for (int type = ftString; type <= ftMultiLookup; ++type) {
        QAction* action = pmFieldTypes->addAction(TypeCaption(TUserFieldType(type)));
        connect(action, &QAction::triggered, this, [this, type] { AddField(TUserFieldType(type)); });
    }
    cmdAddField->setMenu(pmFieldTypes);
    const auto button = [this](const char* name, const QString& key, const char* english) {
        auto* made = new QPushButton(LangText(key, QString::fromLatin1(english)), this);
        made->setObjectName(QString::fromLatin1(name));
        return made;
    };
    cmdRemoveField = button("cmdRemoveField", QStringLiteral("strRemoveField"), "&Remove");
    cmdFieldUp = button("cmdFieldUp", QStringLiteral("strMoveUp"), "Move &Up");
    cmdFieldDown = button("cmdFieldDown", QStringLiteral("strMoveDown"), "Move &Down");
    connect(cmdRemoveField, &QPushButton::clicked, this, &TfmUserDefinedFields::cmdRemoveFieldClick);
    connect(cmdFieldUp, &QPushButton::clicked, this, [this] { MoveField(-1); });
    connect(cmdFieldDown, &QPushButton::clicked, this, [this] { MoveField(1); });

    cxTreeFields = new TUserFieldTree(this);
    cxTreeFields->setObjectName(QStringLiteral("cxTreeFields"));
    cxTreeFields->setColumnCount(3);
    cxTreeFields->setHeaderLabels({LangText(QStringLiteral("strFieldName"), QStringLiteral("Name")),
                                   LangText(QStringLiteral("strFieldType"), QStringLiteral("Type")),
                                   LangText(QStringLiteral("strFieldDefault"), QStringLiteral("Default Value"))});
    cxTreeFields->header()->setSectionResizeMode(QHeaderView::Stretch);
    cxTreeFields->setItemDelegate(new TFieldDelegate(this));
    cxTreeFields->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                  QAbstractItemView::SelectedClicked);
    cxTreeFields->onDrop = [this](QTreeWidgetItem* dragged, QTreeWidgetItem* target) { DropField(dragged, target); };
    connect(cxTreeFields, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* node, int column) {
        FieldEdited(node, column);
    });
    connect(cxTreeFields, &QTreeWidget::currentItemChanged, this, [this] { UpdateButtons(); });

    cxTabItems = new QTabBar(this);
    cxTabItems->setObjectName(QStringLiteral("cxTabItems"));
    laPreview = new QLabel(this);
    pnPreview = new QWidget;
    pnPreview->setObjectName(QStringLiteral("pnPreview"));
    sbPreview = new QScrollArea(this);
    sbPreview->setWidgetResizable(true);
    sbPreview->setWidget(pnPreview);
    // Two columns of 190-pixel controls side by side.
    sbPreview->setMinimumWidth(460);
    sbPreview->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    new QGridLayout(pnPreview);

    auto* buttons = new QDialogButtonBox(this);
    btOK = buttons->addButton(QDialogButtonBox::Ok);
    btOK->setObjectName(QStringLiteral("btOK"));
    btCancel = buttons->addButton(QDialogButtonBox::Cancel);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    btHelp = buttons->addButton(QDialogButtonBox::Help);
    btHelp->setObjectName(QStringLiteral("btHelp"));
    ConnectHelp(this, btHelp, QStringLiteral("user-defined-fields"));
    connect(btOK, &QPushButton::clicked, this, &TfmUserDefinedFields::btOKClick);
    connect(btCancel, &QPushButton::clicked, this, &TfmUserDefinedFields::reject);

    auto* header = new QHBoxLayout;
    header->addWidget(headerLabel);
    header->addWidget(edHeader, 1);
    auto* tools = new QHBoxLayout;
    for (QWidget* widget : std::initializer_list<QWidget*>{cmdAddField, cmdRemoveField, cmdFieldUp, cmdFieldDown})
        tools->addWidget(widget);
    tools->addStretch();
    auto* left = new QVBoxLayout;
    left->addLayout(tools);
    left->addWidget(cxTreeFields, 1);
    auto* right = new QVBoxLayout;
    right->addWidget(laPreview);
    right->addWidget(cxTabItems);
    right->addWidget(sbPreview, 1);
    auto* middle = new QHBoxLayout;
    middle->addLayout(left, 3);
    middle->addLayout(right, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(header);
    layout->addLayout(middle, 1);
    layout->addWidget(buttons);

    const QString title = Prefs ? Prefs->UserDefinedTitle() : QString();
    edHeader->setText(title.isEmpty() ? QStringLiteral("User Defined") : title);
    if (mListTypeOrder.size() < 2)
        cxTabItems->addTab(edHeader->text());
    else
        for (TListType type : mListTypeOrder)
            cxTabItems->addTab(LangText(QStringLiteral("strItem") + QString::number(type), ListTypeCaption(type)));
    connect(cxTabItems, &QTabBar::currentChanged, this, [this](int index) {
        if (index >= 0 && index < static_cast<int>(mListTypeOrder.size()) && mListTypeOrder.size() > 1)
            mCurrentListType = mListTypeOrder[static_cast<size_t>(index)];
        BuildPreview();
    });
    connect(edHeader, &QLineEdit::textChanged, this, [this] { UpdateButtons(); });
    mCurrentListType = mListTypeOrder.front();
    TAppFonts::SetFonts(this);
    LoadDefinitions();
    BuildFieldTree();
    BuildPreview();
    UpdateButtons();
}

TfmUserDefinedFields::~TfmUserDefinedFields() = default;

void TfmUserDefinedFields::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (mShown)
        return;
    mShown = true;
    if (Prefs)
        TFormPlacement::RestorePlacement(this, Prefs->RegistryRoot());
    cxTreeFields->setFocus();
}

void TfmUserDefinedFields::done(int result)
{
    if (Prefs && mShown)
        TFormPlacement::SavePlacement(this, Prefs->RegistryRoot());
    QDialog::done(result);
}

void TfmUserDefinedFields::LoadDefinitions()
{
    TRootItem* root = CurrentRoot();
    if (root && root->MetaInfo())
        mDefinitions.Load(*root->MetaInfo());
}

TUserDefinedFieldDefinition* TfmUserDefinedFields::DefinitionOf(QTreeWidgetItem* node) const
{
    if (!node)
        return nullptr;
    const int key = node->data(kColName, kKeyRole).toInt();
    return key == kNoKey ? nullptr : mDefinitions.Find(key);
}

QTreeWidgetItem* TfmUserDefinedFields::NodeOf(int key) const
{
    for (QTreeWidgetItemIterator it(cxTreeFields); *it; ++it)
        if ((*it)->data(kColName, kKeyRole).toInt() == key)
            return *it;
    return nullptr;
}

TListTypeSet TfmUserDefinedFields::GroupListTypes(QTreeWidgetItem* node) const
{
    if (!node)
        return {};
    if (DefinitionOf(node))
        node = node->parent();
    return node ? ListTypesFrom(node->data(kColName, kGroupTypesRole)) : TListTypeSet();
}

QString TfmUserDefinedFields::DefaultText(const TUserDefinedFieldDefinition& definition) const
{
    return definition.mFieldType == ftDate ? PartialDateDisplayText(definition.mDefaultValue)
                                           : definition.mDefaultValue;
}

void TfmUserDefinedFields::BuildFieldTree()
{
    mBuilding = true;
    cxTreeFields->clear();
    const std::vector<TUserDefinedFieldDefinition*> sorted = mDefinitions.Sorted();
    const auto fieldNode = [this](TUserDefinedFieldDefinition* definition) {
        auto* node = new QTreeWidgetItem(QStringList{definition->mCaption, TypeCaption(definition->mFieldType),
                                                     DefaultText(*definition)});
        node->setData(kColName, kKeyRole, definition->mKey);
        node->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsDragEnabled);
        return node;
    };
    const auto groupNode = [this](const QString& caption, const TListTypeSet& types) {
        auto* node = new QTreeWidgetItem(QStringList{caption});
        node->setData(kColName, kKeyRole, kNoKey);
        node->setData(kColName, kGroupTypesRole, ListTypesValue(types));
        node->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDropEnabled);
        QFont bold = node->font(kColName);
        bold.setBold(true);
        node->setFont(kColName, bold);
        cxTreeFields->addTopLevelItem(node);
        return node;
    };
    if (mListTypeOrder.size() < 2) {
        cxTreeFields->setRootIsDecorated(false);
        for (TUserDefinedFieldDefinition* definition : sorted)
            cxTreeFields->addTopLevelItem(fieldNode(definition));
    } else {
        cxTreeFields->setRootIsDecorated(true);
        QTreeWidgetItem* both = groupNode(LangText(QStringLiteral("strBoth"), QStringLiteral("Comics and Stories")),
                                          mListTypes);
        for (TUserDefinedFieldDefinition* definition : sorted)
            if (ListTypeCount(definition->mListTypes) > 1)
                both->addChild(fieldNode(definition));
        for (TListType type : mListTypeOrder) {
            QTreeWidgetItem* group = groupNode(ListTypeCaption(type), TListTypeSet{type});
            for (TUserDefinedFieldDefinition* definition : sorted)
                if (ListTypeCount(definition->mListTypes) == 1 && definition->mListTypes.Contains(type))
                    group->addChild(fieldNode(definition));
        }
    }
    cxTreeFields->expandAll();
    mBuilding = false;
}

void TfmUserDefinedFields::BuildPreview()
{
    QLayout* old = pnPreview->layout();
    while (QLayoutItem* item = old->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    auto* grid = static_cast<QGridLayout*>(old);
    int position = 0;
    for (TUserDefinedFieldDefinition* definition : mDefinitions.Sorted()) {
        if (!definition->mListTypes.Contains(mCurrentListType))
            continue;
        auto* cell = new QWidget(pnPreview);
        auto* column = new QVBoxLayout(cell);
        column->setContentsMargins(0, 0, 0, 0);
        const QString id = QString::number(definition->mKey);
        QString caption = definition->mCaption;
        caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
        const auto label = [&] {
            auto* made = new QLabel(caption, cell);
            made->setObjectName(QStringLiteral("label_") + id);
            QFont bold = made->font();
            bold.setBold(true);
            made->setFont(bold);
            column->addWidget(made);
        };
        QWidget* control = nullptr;
        switch (definition->mFieldType) {
        case ftString:
            label();
            control = new QLineEdit(cell);
            break;
        case ftLookup:
            label();
            control = new QComboBox(cell);
            break;
        case ftNumber: {
            label();
            auto* spin = new QSpinBox(cell);
            spin->setRange(-999999999, 999999999);
            spin->setSpecialValueText(QStringLiteral(" "));
            control = spin;
            break;
        }
        case ftFloat: {
            label();
            auto* edit = new QLineEdit(cell);
            edit->setValidator(
                new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d+[.,]?(\\d{1,2})?")), edit));
            control = edit;
            break;
        }
        case ftBool: {
            auto* group = new QGroupBox(caption, cell);
            auto* row = new QHBoxLayout(group);
            row->addWidget(new QRadioButton(UserYesText(), group));
            row->addWidget(new QRadioButton(UserNoText(), group));
            control = group;
            break;
        }
        case ftDate: {
            auto* date = new TfrmPartialDate(cell);
            date->SetCaption(definition->mCaption);
            date->Empty();
            control = date;
            break;
        }
        case ftMultiLookup: {
            label();
            auto* list = new QListWidget(cell);
            list->setFixedHeight(100);
            // The list manager sits above the check list, right-aligned.
            auto* manager = new TUserFieldListManager(this, list, definition->mKey, cell);
            manager->setObjectName(QStringLiteral("listmanager_") + id);
            column->addWidget(manager, 0, Qt::AlignRight);
            control = list;
            break;
        }
        }
        control->setObjectName(QStringLiteral("control_") + id);
        if (definition->mFieldType != ftDate)
            control->setFixedWidth(190);
        column->addWidget(control);
        grid->addWidget(cell, position / 2, position % 2, Qt::AlignTop | Qt::AlignLeft);
        ++position;
    }
    grid->setRowStretch(position / 2 + 1, 1);
}

void TfmUserDefinedFields::UpdateButtons()
{
    QTreeWidgetItem* node = cxTreeFields->currentItem();
    const bool field = DefinitionOf(node) != nullptr;
    const auto neighbour = [&](int delta) -> QTreeWidgetItem* {
        if (!field)
            return nullptr;
        QTreeWidgetItem* parent = node->parent();
        const int index = parent ? parent->indexOfChild(node) : cxTreeFields->indexOfTopLevelItem(node);
        const int count = parent ? parent->childCount() : cxTreeFields->topLevelItemCount();
        const int other = index + delta;
        if (other < 0 || other >= count)
            return nullptr;
        return parent ? parent->child(other) : cxTreeFields->topLevelItem(other);
    };
    cmdAddField->setEnabled(true);
    cmdRemoveField->setEnabled(field);
    cmdFieldUp->setEnabled(DefinitionOf(neighbour(-1)) != nullptr);
    cmdFieldDown->setEnabled(DefinitionOf(neighbour(1)) != nullptr);
    QString header = edHeader->text();
    laPreview->setText(LangText(QStringLiteral("strPreviewCaption"), QStringLiteral("Preview of \"%s\""))
                           .replace(QStringLiteral("%s"), header.replace(QLatin1Char('&'), QStringLiteral("&&"))));
    if (cxTabItems->count() == 1)
        cxTabItems->setTabText(0, edHeader->text());
}

void TfmUserDefinedFields::SelectKey(int key)
{
    if (QTreeWidgetItem* node = NodeOf(key)) {
        cxTreeFields->setCurrentItem(node, kColName);
        cxTreeFields->scrollToItem(node);
    }
    UpdateButtons();
}

bool TfmUserDefinedFields::AskWarning(const QString& text, bool (*shown)(), void (*setShown)(bool))
{
    if (shown && !shown())
        return true;
    bool doNotShowAgain = false;
    bool yes = false;
    if (WarningHook()) {
        yes = WarningHook()(text, doNotShowAgain);
    } else {
        yes = TfmCheckBoxMsg::OpenForm(this, LangText(QStringLiteral("strUserDefinedFields"),
                                                      QStringLiteral("User Defined Fields")),
                                       text,
                                       LangText(QStringLiteral("strDoNotShowAgain"),
                                                QStringLiteral("Do not show this message again")),
                                       kMsgFlagYesNo, false, doNotShowAgain) == mrYes;
    }
    if (setShown)
        setShown(!doNotShowAgain);
    return yes;
}

namespace {
bool TypeWarningShown() { return Prefs && Prefs->ShowUDFFieldTypeWarning(); }
void SetTypeWarningShown(bool value) { if (Prefs) Prefs->SetShowUDFFieldTypeWarning(value); }
bool DeleteWarningShown() { return Prefs && Prefs->ShowUDFDeleteWarning(); }
void SetDeleteWarningShown(bool value) { if (Prefs) Prefs->SetShowUDFDeleteWarning(value); }
bool ListWarningShown() { return Prefs && Prefs->ShowUDFListTypeWarning(); }
void SetListWarningShown(bool value) { if (Prefs) Prefs->SetShowUDFListTypeWarning(value); }
} // namespace

void TfmUserDefinedFields::FieldEdited(QTreeWidgetItem* node, int column)
{
    if (mBuilding)
        return;
    TUserDefinedFieldDefinition* definition = DefinitionOf(node);
    if (!definition)
        return;
    const int key = definition->mKey;
    const QString text = node->text(column);
    if (column == kColName) {
        if (!mDefinitions.Rename(*definition, text))
            ShowInfoMessage(LangText(QStringLiteral("strFieldNameExists"), QStringLiteral("A field named \"%s\" exists already."))
                                .replace(QStringLiteral("%s"), text));
    } else if (column == kColType) {
        int type = ftString;
        for (int each = ftString; each <= ftMultiLookup; ++each)
            if (TypeCaption(TUserFieldType(each)) == text)
                type = each;
        const auto newType = TUserFieldType(type);
        bool accepted = true;
        if (TUserFieldDefinitions::TypeChangeWarns(*definition, newType)) {
            QString message = LangText(QStringLiteral("strFieldTypeChangeMsg"),
                                       QStringLiteral("Changing the type from %s to %s may lose the values that do "
                                                      "not fit the new type. Continue?"));
            for (const QString& part : {TypeCaption(definition->mFieldType), TypeCaption(newType)})
                if (const qsizetype at = message.indexOf(QStringLiteral("%s")); at >= 0)
                    message.replace(at, 2, part);
            accepted = AskWarning(message, &TypeWarningShown, &SetTypeWarningShown);
        }
        if (accepted)
            mDefinitions.ChangeType(*definition, newType);
    } else if (column == kColDefault) {
        QString stored = text;
        if (definition->mFieldType == ftDate && !text.trimmed().isEmpty())
            stored = StoredDate(text);
        mDefinitions.SetDefault(*definition, stored);
    }
    // The tree shows what the definition holds now.
    QTimer::singleShot(0, this, [this, key] {
        BuildFieldTree();
        BuildPreview();
        SelectKey(key);
    });
}

void TfmUserDefinedFields::AddField(TUserFieldType type)
{
    QTreeWidgetItem* focused = cxTreeFields->currentItem();
    TListTypeSet listTypes = focused ? GroupListTypes(focused) : TListTypeSet();
    TUserDefinedFieldDefinition& added = mDefinitions.Add(type, listTypes);
    BuildFieldTree();
    BuildPreview();
    SelectKey(added.mKey);
    if (QTreeWidgetItem* node = NodeOf(added.mKey))
        cxTreeFields->editItem(node, kColName);
}

void TfmUserDefinedFields::cmdRemoveFieldClick()
{
    TUserDefinedFieldDefinition* definition = DefinitionOf(cxTreeFields->currentItem());
    if (!definition)
        return;
    if (!definition->mAdded &&
        !AskWarning(LangText(QStringLiteral("strDeleteFieldMsg"),
                             QStringLiteral("Removing the field removes its values from every item. Continue?")),
                    &DeleteWarningShown, &SetDeleteWarningShown))
        return;
    mDefinitions.Remove(*definition);
    BuildFieldTree();
    BuildPreview();
    UpdateButtons();
}

void TfmUserDefinedFields::RenumberFromTree()
{
    std::vector<TUserDefinedFieldDefinition*> order;
    for (QTreeWidgetItemIterator it(cxTreeFields); *it; ++it)
        if (TUserDefinedFieldDefinition* definition = DefinitionOf(*it))
            order.push_back(definition);
    mDefinitions.Renumber(order);
}

void TfmUserDefinedFields::MoveField(int delta)
{
    QTreeWidgetItem* node = cxTreeFields->currentItem();
    TUserDefinedFieldDefinition* definition = DefinitionOf(node);
    if (!definition)
        return;
    QTreeWidgetItem* parent = node->parent();
    const int index = parent ? parent->indexOfChild(node) : cxTreeFields->indexOfTopLevelItem(node);
    const int count = parent ? parent->childCount() : cxTreeFields->topLevelItemCount();
    const int to = index + delta;
    if (to < 0 || to >= count)
        return;
    mBuilding = true;
    QTreeWidgetItem* taken = parent ? parent->takeChild(index) : cxTreeFields->takeTopLevelItem(index);
    if (parent)
        parent->insertChild(to, taken);
    else
        cxTreeFields->insertTopLevelItem(to, taken);
    mBuilding = false;
    definition->mModified = true;
    RenumberFromTree();
    const int key = definition->mKey;
    BuildFieldTree();
    BuildPreview();
    SelectKey(key);
}

void TfmUserDefinedFields::DropField(QTreeWidgetItem* dragged, QTreeWidgetItem* target)
{
    TUserDefinedFieldDefinition* definition = DefinitionOf(dragged);
    if (!definition || dragged == target)
        return;
    // Put the node where it fell: at the end of a group, before a field.
    mBuilding = true;
    QTreeWidgetItem* from = dragged->parent();
    QTreeWidgetItem* taken = from ? from->takeChild(from->indexOfChild(dragged))
                                  : cxTreeFields->takeTopLevelItem(cxTreeFields->indexOfTopLevelItem(dragged));
    if (!DefinitionOf(target)) {
        target->addChild(taken);
    } else if (QTreeWidgetItem* parent = target->parent()) {
        parent->insertChild(parent->indexOfChild(target), taken);
    } else {
        cxTreeFields->insertTopLevelItem(cxTreeFields->indexOfTopLevelItem(target), taken);
    }
    mBuilding = false;
    definition->mModified = true;
    if (mListTypeOrder.size() > 1) {
        const TListTypeSet groupTypes = GroupListTypes(taken);
        if (!groupTypes.IsEmpty() && !(groupTypes == definition->mListTypes)) {
            bool accepted = true;
            if (ListTypeCount(groupTypes) == 1 && !definition->mAdded)
                accepted = AskWarning(
                    LangText(QStringLiteral("strListTypeChangeMsg"),
                             QStringLiteral("The field will no longer apply to the other items; their values of it "
                                            "are removed when you press OK. Continue?")),
                    &ListWarningShown, &SetListWarningShown);
            if (accepted)
                mDefinitions.SetListTypes(*definition, groupTypes);
        }
    }
    RenumberFromTree();
    const int key = definition->mKey;
    BuildFieldTree();
    BuildPreview();
    SelectKey(key);
}

bool TfmUserDefinedFields::ApplyChanges()
{
    RenumberFromTree();
    TRootItem* root = CurrentRoot();
    bool applied = false;
    if (root && root->MetaInfo()) {
        const TUserFieldDefinitions::TPlan plan = mDefinitions.Plan(*root->MetaInfo());
        // Every change that can still drop a value asks, saying how many it drops.
        const int lost = TUserFieldDefinitions::LostValues(*root, plan);
        applied = (!plan.NeedsConfirmation() && lost == 0) ||
                  AskYesNo(LangText(QStringLiteral("strChangesDataLoss"),
                                    QStringLiteral("These changes remove or convert stored values: %1 values do not "
                                                   "fit and are lost. Apply the changes?"))
                               .arg(lost)) == mrYes;
        if (applied) {
            QApplication::setOverrideCursor(Qt::BusyCursor);
            {
                TProcess process(this);
                process.HideCancelButton();
                process.SetCaption(LangText(QStringLiteral("strManageUDF"), QStringLiteral("Manage User Defined Fields")));
                process.SetMessage(LangText(QStringLiteral("strProcessingChanges"), QStringLiteral("Processing changes...")));
                TProcessRun run(process);
                mDefinitions.Apply(*root, plan, &process);
            }
            QApplication::restoreOverrideCursor();
            // The header title is kept only with the changes it belongs to.
            if (Prefs)
                Prefs->SetUserDefinedTitle(edHeader->text());
        }
    }
    return applied;
}

void TfmUserDefinedFields::btOKClick()
{
    if (ApplyChanges())
        accept();
}

void TfmUserDefinedFields::reject()
{
    if (mDefinitions.AnyChange() &&
        AskYesNo(LangText(QStringLiteral("strCancelChanges"),
                          QStringLiteral("Discard the changes to the user-defined fields?"))) != mrYes)
        return;
    QDialog::reject();
}
