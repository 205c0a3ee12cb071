#include "ui/tools/fCollection.h"

#include "model/cData.h"
#include "model/cLoans.h"
#include "model/cRootItem.h"
#include "services/MessageDialogs.h"
#include "ui/common/DialogButtons.h"
#include "ui/common/cAppSkins.h"
#include "ui/common/cFormPlacement.h"

#include <QApplication>
#include <QComboBox>
#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

#include <unordered_set>

namespace {

QString Text(const char* key, const char* english)
{
    return LangText(QString::fromLatin1(key), QString::fromUtf8(english));
}

QHBoxLayout* ButtonRow(QPushButton* ok, QPushButton* cancel)
{
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(ok);
    if (cancel)
        row->addWidget(cancel);
    return row;
}

bool DarkSkin()
{
    return TAppSkins::GetSkinName().compare(QStringLiteral("KVXDark"), Qt::CaseInsensitive) == 0;
}

} // namespace

void RemoveItemsFromRoot(TRootItem& root, const std::vector<TDataItem*>& items)
{
    std::unordered_set<const TDataItem*> doomed;
    for (TDataItem* item : items)
        if (item)
            doomed.insert(item);
    if (doomed.empty())
        return;
    for (TDataItem* item : items)
        if (item)
            if (const QString hash = item->TesselHash(); !hash.isEmpty())
                root.SyncDeleteList().append(hash);
    const auto isDoomed = [&doomed](TDataItem* entry) { return doomed.count(entry) > 0; };
    if (auto* loans = dynamic_cast<TLoanList*>(&root.LoanList()))
        loans->ExtractIf([&doomed](TDataItem* entry) {
            auto* loan = dynamic_cast<TLoanInfo*>(entry);
            return loan && doomed.count(loan->Item()) > 0;
        });
    root.FilteredItemList().RemoveIf(isDoomed);
    root.CheckedItems().RemoveIf(isDoomed);
    for (const TDataItem* item : doomed)
        const_cast<TDataItem*>(item)->SetChecked(false);
    if (root.ItemList())
        root.ItemList()->ExtractIf(isDoomed);
}

TItemRemover RemoverOrDefault(TRootItem& root, TItemRemover remover)
{
    if (remover)
        return remover;
    return [&root](const std::vector<TDataItem*>& items) { RemoveItemsFromRoot(root, items); };
}

// --- Name dialog ---

TfmCollection::TfmCollection(QWidget* owner, TRootItem& root, const QString& caption, TCollectionObject* collection)
    : QDialog(owner), mRoot(root), mCollection(collection)
{
    setObjectName(QStringLiteral("fmCollection"));
    setWindowTitle(caption);
    auto* label = new QLabel(Text("IDS_56", "Display Name"), this);
    edName = new QLineEdit(this);
    edName->setObjectName(QStringLiteral("edName"));
    btOK = new QPushButton(Text("strOK", "OK"), this);
    btOK->setObjectName(QStringLiteral("btOK"));
    btOK->setDefault(true);
    btCancel = new QPushButton(Text("strCancel", "Cancel"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(edName);
    layout->addLayout(ButtonRow(btOK, btCancel));
    if (mCollection)
        edName->setText(mCollection->DisplayName());
    btOK->setEnabled(!edName->text().isEmpty());
    connect(edName, &QLineEdit::textChanged, this, [this](const QString& text) { btOK->setEnabled(!text.isEmpty()); });
    connect(btOK, &QPushButton::clicked, this, [this] {
        if (edName->text().isEmpty())
            return;
        ApplyName();
        accept();
    });
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(320, 120);
    TFormPlacement::RestorePlacement(this, objectName());
}

void TfmCollection::ApplyName()
{
    if (!mCollection)
        mCollection = mRoot.CollectionList().AddNew();
    // As typed: names are neither trimmed nor required to be unique.
    if (mCollection && !edName->text().isEmpty())
        mCollection->SetDisplayName(edName->text());
}

void TfmCollection::done(int result)
{
    TFormPlacement::SavePlacement(this, objectName());
    QDialog::done(result);
}

bool TfmCollection::OpenForm(QWidget* owner, TRootItem& root, const QString& caption, TCollectionObject* collection)
{
    TfmCollection form(owner, root, caption, collection);
    return form.exec() == QDialog::Accepted;
}

// --- Combo dialog ---

TfmCollectionSelect::TfmCollectionSelect(QWidget* owner, TRootItem& root, const QString& placementKey)
    : QDialog(owner), mRoot(root), mPlacementKey(placementKey)
{
    setObjectName(placementKey);
    laSelect = new QLabel(Text("strSelectCollection", "Select a collection:"), this);
    cbDatabase = new QComboBox(this);
    cbDatabase->setObjectName(QStringLiteral("cbDatabase"));
    btOK = new QPushButton(Text("strOK", "OK"), this);
    btOK->setObjectName(QStringLiteral("btOK"));
    btOK->setDefault(true);
    btCancel = new QPushButton(Text("strCancel", "Cancel"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(cbDatabase, QOverload<int>::of(&QComboBox::activated), this, [this] { btOK->setFocus(); });
}

void TfmCollectionSelect::FillCollectionCombo()
{
    cbDatabase->clear();
    TCollectionList& collections = mRoot.CollectionList();
    for (int i = 0; i < collections.Count(); ++i)
        cbDatabase->addItem(collections.getItem(i)->DisplayName(),
                            QVariant::fromValue(static_cast<void*>(collections.getItem(i))));
}

TCollectionObject* TfmCollectionSelect::GetSelectedCollection() const
{
    const int index = cbDatabase->currentIndex();
    return index < 0 ? nullptr : static_cast<TCollectionObject*>(cbDatabase->itemData(index).value<void*>());
}

void TfmCollectionSelect::showEvent(QShowEvent* event)
{
    if (!mFilled) {
        mFilled = true;
        FillCollectionCombo();
        TFormPlacement::RestorePlacement(this, mPlacementKey);
    }
    QDialog::showEvent(event);
    btOK->setFocus();
}

void TfmCollectionSelect::done(int result)
{
    TFormPlacement::SavePlacement(this, mPlacementKey);
    QDialog::done(result);
}

// --- Two choices ---

TfmCollectionChoice::TfmCollectionChoice(QWidget* owner, TRootItem& root, const QString& placementKey)
    : TfmCollectionSelect(owner, root, placementKey)
{
    laChoose = new QLabel(this);
    laChoose->setWordWrap(true);
    laChoose->setObjectName(QStringLiteral("laChoose"));
    cxPrimaryAction = new QRadioButton(this);
    cxPrimaryAction->setObjectName(QStringLiteral("cxPrimaryAction"));
    cxSecondaryAction = new QRadioButton(this);
    cxSecondaryAction->setObjectName(QStringLiteral("cxSecondaryAction"));
    cxPrimaryAction->setChecked(true);
    cxSecondaryAction->setEnabled(false);
    cbDatabase->setEnabled(false);
    laSelect->hide();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(laChoose);
    layout->addWidget(cxPrimaryAction);
    auto* second = new QHBoxLayout;
    second->addWidget(cxSecondaryAction);
    second->addWidget(cbDatabase, 1);
    layout->addLayout(second);
    layout->addStretch(1);
    layout->addLayout(ButtonRow(btOK, btCancel));
    connect(cxPrimaryAction, &QRadioButton::toggled, this, [this](bool on) {
        if (cxSecondaryAction->isEnabled())
            cbDatabase->setEnabled(!on);
    });
    connect(btOK, &QPushButton::clicked, this, [this] { btOkClick(); });
    resize(420, 170);
}

void TfmCollectionChoice::btOkClick()
{
    if (cxPrimaryAction->isChecked())
        DoPrimaryAction();
    else if (cxSecondaryAction->isChecked())
        DoSecondaryAction();
    accept();
}

// --- Removal ---

TfmCollectionRemove::TfmCollectionRemove(QWidget* owner, TRootItem& root, TCollectionObject* collection,
                                         TItemRemover remover)
    : TfmCollectionChoice(owner, root, QStringLiteral("fmCollectionRemove")), mCollection(collection),
      mRemover(std::move(remover))
{
    const QString noun = root.GetMainItemPlural().toLower();
    setWindowTitle(Text("strRemoveCollectionCaption", "Remove Collection"));
    laChoose->setText(FormatMessageTemplate(
        Text("strRemoveCollectionText",
             "You're about to remove a collection. What would you like to do with the %s from this collection?"),
        {noun}));
    cxPrimaryAction->setText(FormatMessageTemplate(Text("strRemoveAllItems", "Remove all %s"), {noun}));
    cxSecondaryAction->setText(FormatMessageTemplate(Text("strMoveAllItems", "Move all %s to:"), {noun}));
}

void TfmCollectionRemove::FillCollectionCombo()
{
    cbDatabase->clear();
    TCollectionList& collections = mRoot.CollectionList();
    if (collections.Count() < 2)
        return;
    cxSecondaryAction->setEnabled(true);
    for (int i = 0; i < collections.Count(); ++i) {
        TCollectionObject* other = collections.getItem(i);
        if (other != mCollection)
            cbDatabase->addItem(other->DisplayName(), QVariant::fromValue(static_cast<void*>(other)));
    }
    cbDatabase->setCurrentIndex(0);
    cbDatabase->setEnabled(cxSecondaryAction->isChecked());
}

void TfmCollectionRemove::RemoveCollection()
{
    if (mRemover) {
        // The items leave as any removed item does, so the window's own lists lose them too.
        std::vector<TDataItem*> items;
        if (TDataList* all = mRoot.ItemList())
            for (TDataItem* item : *all)
                if (item && item->Collection() == mCollection)
                    items.push_back(item);
        if (!items.empty())
            mRemover(items);
    }
    mRoot.RemoveCollection(mCollection);
}

void TfmCollectionRemove::DoPrimaryAction()
{
    RemoveCollection();
}

void TfmCollectionRemove::DoSecondaryAction()
{
    if (TCollectionObject* target = GetSelectedCollection())
        mRoot.MergeCollections(mCollection, target);
}

bool TfmCollectionRemove::Execute()
{
    if (!mCollection || mRoot.CollectionList().IndexOf(mCollection) < 0)
        return false;
    if (mRoot.GetItemCount(mCollection) == 0) {
        RemoveCollection();
        return true;
    }
    return exec() == QDialog::Accepted;
}

bool TfmCollectionRemove::OpenForm(QWidget* owner, TRootItem& root, TCollectionObject* collection,
                                   TItemRemover remover)
{
    TfmCollectionRemove form(owner, root, collection, std::move(remover));
    return form.Execute();
}

// --- The cards ---

TCollectionsDataSource::TCollectionsDataSource(TRootItem* root, QObject* parent)
    : QAbstractListModel(parent), mRoot(root)
{
}

int TCollectionsDataSource::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() || !mRoot ? 0 : mRoot->CollectionList().Count();
}

QVariant TCollectionsDataSource::data(const QModelIndex& index, int role) const
{
    if (!mRoot || !index.isValid() || index.row() >= mRoot->CollectionList().Count())
        return {};
    TCollectionObject* collection = mRoot->CollectionList().getItem(index.row());
    if (role == Qt::DisplayRole)
        return QStringLiteral("%1 (%2)").arg(collection->DisplayName()).arg(mRoot->GetItemCount(collection));
    if (role == Qt::UserRole)
        return collection->Id();
    return {};
}

void TCollectionsDataSource::Reload()
{
    beginResetModel();
    endResetModel();
}

QRect TCollectionCardDelegate::CellRect(const QRect& card, TCell cell)
{
    const int size = card.height() - 12;
    if (cell == clRemove)
        return QRect(card.right() - 6 - size, card.top() + 6, size, size);
    if (cell == clEdit)
        return QRect(card.right() - 12 - 2 * size, card.top() + 6, size, size);
    return {};
}

TCollectionCardDelegate::TCell TCollectionCardDelegate::CellAt(const QRect& card, const QPoint& point)
{
    if (CellRect(card, clRemove).contains(point))
        return clRemove;
    if (CellRect(card, clEdit).contains(point))
        return clEdit;
    return clNone;
}

void TCollectionCardDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect card = option.rect.adjusted(2, 2, -2, -2);
    painter->setPen(Qt::NoPen);
    painter->setBrush((option.state & QStyle::State_Selected) ? mCardColor.darker(115) : mCardColor);
    painter->drawRoundedRect(card, 4, 4);
    const QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    const int size = card.height() - 12;
    style->standardIcon(QStyle::SP_ToolBarVerticalExtensionButton)
        .paint(painter, QRect(card.left() + 6, card.top() + 6, size, size));
    style->standardIcon(QStyle::SP_FileDialogDetailedView).paint(painter, CellRect(card, clEdit));
    style->standardIcon(QStyle::SP_DialogDiscardButton).paint(painter, CellRect(card, clRemove));
    painter->setPen(mTextColor);
    const QRect text(card.left() + size + 14, card.top(), CellRect(card, clEdit).left() - card.left() - size - 20,
                     card.height());
    painter->drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                      option.fontMetrics.elidedText(index.data().toString(), Qt::ElideRight, text.width()));
    painter->restore();
}

QSize TCollectionCardDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    return QSize(300, std::max(40, option.fontMetrics.height() + 24));
}

TCollectionCardView::TCollectionCardView(QWidget* parent) : QListView(parent)
{
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDropIndicatorShown(true);
    setSpacing(3);
    setSelectionMode(QAbstractItemView::SingleSelection);
}

bool TCollectionCardView::CanDropOn(int row) const
{
    return mDragRow >= 0 && row >= 0 && row != mDragRow && model() && row < model()->rowCount();
}

void TCollectionCardView::mousePressEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    mPressPos = event->position().toPoint();
    mPressRow = index.isValid() ? index.row() : -1;
    mPressCell = index.isValid() ? TCollectionCardDelegate::CellAt(visualRect(index), mPressPos) : 0;
    if (mPressCell != TCollectionCardDelegate::clNone) {
        // A cell click neither selects nor starts a drag.
        event->accept();
        return;
    }
    QListView::mousePressEvent(event);
}

void TCollectionCardView::mouseMoveEvent(QMouseEvent* event)
{
    if (mPressRow >= 0 && mPressCell == TCollectionCardDelegate::clNone && (event->buttons() & Qt::LeftButton) &&
        (event->position().toPoint() - mPressPos).manhattanLength() >= QApplication::startDragDistance()) {
        mDragRow = mPressRow;
        setCurrentIndex(model()->index(mDragRow, 0));
        auto* drag = new QDrag(this);
        auto* mime = new QMimeData;
        mime->setData(QString::fromLatin1(kCollectionCardMime), QByteArray::number(mDragRow));
        drag->setMimeData(mime);
        drag->exec(Qt::MoveAction);
        mDragRow = -1;
        mPressRow = -1;
        return;
    }
    QListView::mouseMoveEvent(event);
}

void TCollectionCardView::mouseReleaseEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (mPressCell != TCollectionCardDelegate::clNone && index.isValid() && index.row() == mPressRow &&
        TCollectionCardDelegate::CellAt(visualRect(index), event->position().toPoint()) == mPressCell) {
        const int row = mPressRow;
        const int cell = mPressCell;
        mPressRow = -1;
        mPressCell = 0;
        emit CellClicked(row, cell);
        event->accept();
        return;
    }
    mPressRow = -1;
    mPressCell = 0;
    QListView::mouseReleaseEvent(event);
}

void TCollectionCardView::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasFormat(QString::fromLatin1(kCollectionCardMime))) {
        if (mDragRow < 0)
            mDragRow = event->mimeData()->data(QString::fromLatin1(kCollectionCardMime)).toInt();
        event->acceptProposedAction();
        return;
    }
    event->ignore();
}

void TCollectionCardView::dragMoveEvent(QDragMoveEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (event->mimeData()->hasFormat(QString::fromLatin1(kCollectionCardMime)) && index.isValid() &&
        CanDropOn(index.row())) {
        event->acceptProposedAction();
        return;
    }
    event->ignore();
}

void TCollectionCardView::dropEvent(QDropEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (!event->mimeData()->hasFormat(QString::fromLatin1(kCollectionCardMime)) || !index.isValid() ||
        !CanDropOn(index.row())) {
        event->ignore();
        return;
    }
    const int from = mDragRow;
    event->acceptProposedAction();
    emit CardDropped(from, index.row());
}

// --- Manage window ---

TfmManageCollections::TfmManageCollections(QWidget* owner, TRootItem& root, TItemRemover remover)
    : QDialog(owner), mRoot(root), mRemover(std::move(remover))
{
    setObjectName(QStringLiteral("fmManageCollections"));
    setWindowTitle(Text("strManageCollections", "Manage Collections"));
    cvCollections = new TCollectionCardView(this);
    cvCollections->setObjectName(QStringLiteral("cvCollections"));
    mSource = new TCollectionsDataSource(&mRoot, this);
    mDelegate = new TCollectionCardDelegate(cvCollections);
    const bool dark = DarkSkin();
    mDelegate->mCardColor = dark ? QColor(0x36, 0x36, 0x36) : QColor(0xE9, 0xE9, 0xE9);
    mDelegate->mTextColor = dark ? QColor(0xE9, 0xE5, 0xE5) : QColor(0x54, 0x54, 0x54);
    QPalette palette = cvCollections->palette();
    palette.setColor(QPalette::Base, dark ? QColor(0x1F, 0x1F, 0x1F) : QColor(Qt::white));
    cvCollections->setPalette(palette);
    cvCollections->setItemDelegate(mDelegate);
    cvCollections->setModel(mSource);
    btCreate = new QPushButton(Text("strCreateCollection", "Create new collection"), this);
    btCreate->setObjectName(QStringLiteral("btCreate"));
    btOK = new QPushButton(Text("strOK", "Ok"), this);
    btOK->setObjectName(QStringLiteral("btOK"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(cvCollections, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btCreate);
    buttons->addStretch(1);
    buttons->addWidget(btOK);
    layout->addLayout(buttons);
    connect(btOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btCreate, &QPushButton::clicked, this, [this] { CreateCollection(); });
    connect(cvCollections, &TCollectionCardView::CellClicked, this, [this](int row, int cell) {
        if (cell == TCollectionCardDelegate::clEdit)
            EditCollection(row);
        else if (cell == TCollectionCardDelegate::clRemove)
            RemoveCollection(row);
        cvCollections->clearSelection();
    });
    connect(cvCollections, &TCollectionCardView::CardDropped, this,
            [this](int from, int to) { DropCard(from, to); });
    resize(420, 380);
    TFormPlacement::RestorePlacement(this, objectName());
    RefreshCollections();
}

void TfmManageCollections::RefreshCollections()
{
    mRoot.CollectionList().Sort();
    mSource->Reload();
}

void TfmManageCollections::EditCollection(int row)
{
    if (row < 0 || row >= mRoot.CollectionList().Count())
        return;
    if (TfmCollection::OpenForm(this, mRoot, Text("strCollectionEdit", "Edit Collection"),
                                mRoot.CollectionList().getItem(row)))
        RefreshCollections();
}

void TfmManageCollections::RemoveCollection(int row)
{
    if (row < 0 || row >= mRoot.CollectionList().Count())
        return;
    if (TfmCollectionRemove::OpenForm(this, mRoot, mRoot.CollectionList().getItem(row), mRemover))
        RefreshCollections();
}

void TfmManageCollections::CreateCollection()
{
    if (TfmCollection::OpenForm(this, mRoot, Text("strCollectionAdd", "Add Collection"), nullptr))
        RefreshCollections();
}

void TfmManageCollections::DropCard(int from, int to)
{
    TCollectionList& collections = mRoot.CollectionList();
    if (from < 0 || to < 0 || from == to || from >= collections.Count() || to >= collections.Count())
        return;
    collections.Move(from, to);
    RefreshCollections();
    cvCollections->setCurrentIndex(mSource->index(from, 0));
}

void TfmManageCollections::done(int result)
{
    TFormPlacement::SavePlacement(this, objectName());
    QDialog::done(result);
}

bool TfmManageCollections::OpenForm(QWidget* owner, TRootItem& root, TItemRemover remover)
{
    TfmManageCollections form(owner, root, std::move(remover));
    return form.exec() == QDialog::Accepted;
}
