/*
 * Builds and runs a modal dialog with one row per comic field and two columns of combos: one for
 * adding a comic, one for updating it. OpenForm drives it: it creates the form, passes in which
 * columns to show, runs it, and calls WriteSettings when the result is OK. The controls are built
 * in the constructor but stay empty until the first show event, when FormShow restores the
 * placement, hides columns, narrows the window and fills the combos from ComicPrefs. The combo
 * index itself is the stored setting, so the order of the texts must match the numbers kept in the
 * settings.
 */
#include "ui/add/fDownloadPrefs.h"

#include "global/dGlobalBase.h"
#include "model/cData.h"
#include "services/cComicPrefs.h"
#include "ui/common/cFormPlacement.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <optional>

namespace {

// Design height of a row in pixels; BuildControls raises it when the font needs more, so use its
// local rowHeight for layout and not this constant.
constexpr int kRowHeight = 30;
// Room beside a column's widest text, and the columns' outer margin.
constexpr int kColumnPadding = 8;
constexpr int kColumnsMargin = 8;
constexpr int kFieldsColumnWidth = 217;
// The height may vary between these two limits, while the width is pinned by giving the minimum
// and maximum the same value.
constexpr int kMinHeight = 400;
constexpr int kMaxHeight = 875;
// FormShow reads the window placement under this key and FormClose writes it, so both must use the
// same one.
const QString kPlacementKey = QStringLiteral("fmDownloadPrefs");

QString Text(const char* key, const char* english)
{
    return LangText(QString::fromLatin1(key), QString::fromUtf8(english));
}

// The position in this list is the number stored as the update rule: 0 leaves the local value, 1
// fills it when empty, 2 replaces it. Reordering the texts would change the meaning of settings
// already saved.
QStringList UpdateTexts()
{
    return {Text("strUpdateLeave", "Leave the local value"), Text("strUpdateEmptyFields", "Fill only when empty"),
            Text("strUpdateReplace", "Replace the local value")};
}

// The position is the stored add rule, and its meaning depends on the field. Index 1 is "Take the
// online value" in the two-entry list, but "Only for wrap-around covers" for the back cover, where
// taking the value is index 2. Code that reads an add rule must therefore know which field it
// belongs to.
QStringList AddTexts(bool backCover)
{
    if (backCover)
        return {Text("strDownloadLeave", "Do not take"), Text("strDownloadWrapAround", "Only for wrap-around covers"),
                Text("strDownloadDownload", "Take the online value")};
    return {Text("strDownloadLeave", "Do not take"), Text("strDownloadDownload", "Take the online value")};
}

// Index 0, 1 or 2 is stored directly as the key-information setting, which TfmKeyPrefs edits too,
// with its texts in the same order.
QStringList KeyTexts()
{
    return {Text("strKeyDownloadNo", "Do not take key information"), Text("strKeyDownloadMajor", "Major keys only"),
            Text("strKeyDownloadMajorMinor", "Major and minor keys")};
}

} // namespace

// One row of the dialog: its label and its two combos. The key row has no
// rule field; its add rule is the key-information setting.
struct TfmDownloadPrefs::TRow {
    QString caption;
    QString name;
    std::optional<TComicRuleField> field;
    QComboBox* add = nullptr;
    QComboBox* update = nullptr;
};

// Leaves the combos without entries; they are filled in FormShow, once the columns to show are
// known.
TfmDownloadPrefs::TfmDownloadPrefs(QWidget* owner) : QDialog(owner)
{
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    BuildControls();
}

// Defined here because TRow is complete only in this source file, and destroying the vector of
// rows needs the complete type.
TfmDownloadPrefs::~TfmDownloadPrefs() = default;

// The constructor is protected, which std::make_unique could not reach, hence the plain new. The
// caller owns the form and has to destroy it before the owner does, as the owner is also its Qt
// parent.
std::unique_ptr<TfmDownloadPrefs> TfmDownloadPrefs::CreateInstance(QWidget* owner)
{
    return std::unique_ptr<TfmDownloadPrefs>(new TfmDownloadPrefs(owner));
}

// SetColumns has to come before exec(), because the first show event reads the two flags. The
// combos still hold their choices after exec() returns, as the form lives until the end of this
// function, so WriteSettings can read them then. Cancel, Escape and the window's close button end
// as Rejected and give 2.
int TfmDownloadPrefs::OpenForm(QWidget* owner, bool showUpdate, bool showAdd)
{
    std::unique_ptr<TfmDownloadPrefs> form = CreateInstance(owner);
    form->SetColumns(showUpdate, showAdd);
    const int result = form->exec() == QDialog::Accepted ? 1 : 2;
    if (result == 1)
        form->WriteSettings();
    return result;
}

// Only stores the flags. FormShow reads them once, at the first show, so a later call does not
// change the columns.
void TfmDownloadPrefs::SetColumns(bool showUpdate, bool showAdd)
{
    mShowUpdate = showUpdate;
    mShowAdd = showAdd;
}

// Creates the controls from a table, so a new field needs just one more entry here; its combo
// names, filling and saving follow from it. The entry without a field is the key row, which
// FillCombos and WriteSettings treat apart.
void TfmDownloadPrefs::BuildControls()
{
    using F = TComicRuleField;
    const struct {
        const char* caption;
        const char* name;
        std::optional<F> field;
    } rows[] = {
        {"Front Cover", "FrontCover", F::FrontCover},
        {"Back Cover", "BackCover", F::BackCover},
        {"Preview Art", "PreviewArt", F::PreviewArt},
        {"Backdrop", "Backdrop", F::Backdrop},
        {"Series", "Series", F::Series},
        {"Variant", "Variant", F::Variant},
        {"Variant Description", "VariantDescription", F::VariantDescription},
        {"Title / Subtitle / Story Arc / Crossover", "Title", F::Title},
        {"Creators", "Creators", F::Creators},
        {"Characters", "Characters", F::Characters},
        {"Plot", "Plot", F::Plot},
        {"Genres", "Genres", F::Genres},
        {"Series Group", "SeriesGroup", F::SeriesGroup},
        {"Publisher", "Publisher", F::Publisher},
        {"Cover Price", "PriceData", F::PriceData},
        {"Cover Date", "PublicationDate", F::PublicationDate},
        {"Release Date", "ReleaseDate", F::ReleaseDate},
        {"Format", "Format", F::Format},
        {"Imprint", "Imprint", F::Imprint},
        {"Country", "Country", F::Country},
        {"Language", "Language", F::Language},
        {"Age", "Age", F::Age},
        {"Pages", "Pages", F::Pages},
        {"Key / Key Reason", "KeyInfo", std::nullopt},
    };

    // The design sizes hold at the default font; a larger font widens the
    // columns and heightens the rows so that no text is cut off.
    const QFontMetrics metrics(font());
    // With a font 16 pixels high, 16 + 12 = 28 stays below 30 and the row keeps 30; with one 24
    // pixels high it grows to 36.
    const int rowHeight = std::max(kRowHeight, metrics.height() + 12);
    // Makes one column panel with a bold heading. The panel has no parent yet; adding it to
    // columnsLayout further down gives it one. Its fixed width is also its minimumWidth(), which
    // later code reads as the column's width even while the column is hidden.
    auto column = [rowHeight](const QString& objectName, int width, const QString& heading) {
        auto* panel = new QWidget;
        panel->setObjectName(objectName);
        auto* layout = new QVBoxLayout(panel);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        auto* header = new QLabel(heading, panel);
        QFont bold = header->font();
        bold.setBold(true);
        header->setFont(bold);
        header->setFixedHeight(std::max(rowHeight, header->sizeHint().height()));
        layout->addWidget(header);
        panel->setFixedWidth(std::max(width, header->sizeHint().width() + kColumnPadding));
        return panel;
    };
    pnFields = column(QStringLiteral("pnFields"), kFieldsColumnWidth, QString());
    pnAdd = column(QStringLiteral("pnAdd"), kAddColumnWidth, QStringLiteral("Add from KVX Almanex"));
    pnUpdate = column(QStringLiteral("pnUpdate"), kUpdateColumnWidth, QStringLiteral("Update from KVX Almanex"));

    // Adds a combo inside a holder of exactly one row's height: the combo takes rowHeight - 4 and
    // the margins add 2 above and 2 below. The columns are independent layouts, so these equal
    // heights are what keeps a label level with its two combos.
    auto addCombo = [rowHeight](QWidget* panel, const QString& name) {
        auto* combo = new QComboBox(panel);
        combo->setObjectName(name);
        combo->setEditable(false);
        combo->setFixedHeight(rowHeight - 4);
        auto* holder = new QWidget(panel);
        holder->setFixedHeight(rowHeight);
        auto* layout = new QHBoxLayout(holder);
        layout->setContentsMargins(0, 2, 8, 2);
        layout->addWidget(combo);
        panel->layout()->addWidget(holder);
        return combo;
    };
    // Starts at the panel's own width and grows to the widest caption; the panel gets the result
    // after the loop, when all the labels have been measured.
    int fieldsWidth = pnFields->minimumWidth();
    for (const auto& entry : rows) {
        TRow row;
        row.caption = QString::fromUtf8(entry.caption);
        row.name = QString::fromLatin1(entry.name);
        row.field = entry.field;
        auto* label = new QLabel(row.caption, pnFields);
        label->setFixedHeight(rowHeight);
        fieldsWidth = std::max(fieldsWidth, label->sizeHint().width() + kColumnPadding);
        pnFields->layout()->addWidget(label);
        row.add = addCombo(pnAdd, QStringLiteral("cbDownload") + row.name);
        row.update = addCombo(pnUpdate, QStringLiteral("cbUpdate") + row.name);
        // Lets eventFilter see wheel events before the combo does; otherwise turning the wheel
        // over a combo could change its choice.
        row.add->installEventFilter(this);
        row.update->installEventFilter(this);
        label->setBuddy(row.add);
        mRows.push_back(row);
    }
    pnFields->setFixedWidth(fieldsWidth);
    // The stretch takes up spare height below the last row, so the rows stay at the top and do not
    // spread apart differently in each column.
    for (QWidget* panel : {pnFields, pnAdd, pnUpdate})
        static_cast<QVBoxLayout*>(panel->layout())->addStretch();

    auto* columns = new QWidget;
    auto* columnsLayout = new QHBoxLayout(columns);
    columnsLayout->setContentsMargins(kColumnsMargin, 4, kColumnsMargin, 4);
    columnsLayout->setSpacing(0);
    columnsLayout->addWidget(pnFields);
    columnsLayout->addWidget(pnAdd);
    columnsLayout->addWidget(pnUpdate);
    columnsLayout->addStretch();

    sbControls = new QScrollArea(this);
    sbControls->setObjectName(QStringLiteral("sbControls"));
    // With no horizontal scroll bar, anything wider than the viewport would be out of reach. The
    // form width computed below therefore has to hold the full columns and the vertical bar.
    sbControls->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sbControls->setWidgetResizable(true);
    sbControls->setWidget(columns);
    sbControls->viewport()->installEventFilter(this);

    pnBottom = new QWidget(this);
    pnBottom->setObjectName(QStringLiteral("pnBottom"));
    ckShowBeforeUpdating = new QCheckBox(
        QStringLiteral("Always show this when running Update Automatically.\r\n(you can change these settings anytime "
                       "through Tools / Options)."),
        pnBottom);
    ckShowBeforeUpdating->setObjectName(QStringLiteral("ckShowBeforeUpdating"));
    btOK = new QPushButton(QStringLiteral("OK"), pnBottom);
    btOK->setObjectName(QStringLiteral("btOK"));
    btOK->setDefault(true);
    btCancel = new QPushButton(QStringLiteral("Cancel"), pnBottom);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    connect(btOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    // The two-line check box keeps its whole width; the buttons go beside
    // it, or under it when the dialog is too narrow for both.
    ckShowBeforeUpdating->setMinimumWidth(ckShowBeforeUpdating->sizeHint().width());
    pnButtons = new QWidget(pnBottom);
    auto* buttonsLayout = new QHBoxLayout(pnButtons);
    buttonsLayout->setContentsMargins(0, 0, 0, 0);
    buttonsLayout->addWidget(btOK);
    buttonsLayout->addWidget(btCancel);
    auto* bottomLayout = new QGridLayout(pnBottom);
    bottomLayout->addWidget(ckShowBeforeUpdating, 0, 0);
    bottomLayout->addWidget(pnButtons, 0, 1, Qt::AlignRight);
    bottomLayout->setColumnStretch(0, 1);
    bottomLayout->setHorizontalSpacing(8);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(sbControls, 1);
    layout->addWidget(pnBottom);

    // Wide enough for the three columns beside the scroll bar and for the
    // check box beside the buttons, never narrower than the design width.
    const int scrollBar = sbControls->verticalScrollBar()->sizeHint().width();
    const int columnsWidth = pnFields->minimumWidth() + pnAdd->minimumWidth() + pnUpdate->minimumWidth() + 2 * kColumnsMargin
                             + 2 * sbControls->frameWidth() + scrollBar;
    // Takes the largest of the design width, the width the columns need and the layout's own
    // minimum. Equal minimum and maximum widths then stop the user from resizing sideways.
    const int formWidth = std::max({kFormWidth, columnsWidth + layout->contentsMargins().left()
                                                    + layout->contentsMargins().right(),
                                    layout->minimumSize().width()});
    setMinimumSize(formWidth, kMinHeight);
    setMaximumSize(formWidth, kMaxHeight);
    resize(formWidth, 600);
}

// Looks a combo up by its exact object name in either column. Returns null for an unknown name, so
// callers have to test the result.
QComboBox* TfmDownloadPrefs::Combo(const QString& name) const
{
    for (const TRow& row : mRows) {
        if (row.add->objectName() == name)
            return row.add;
        if (row.update->objectName() == name)
            return row.update;
    }
    return nullptr;
}

// Replaces the entries and choices of all rows with the stored ones, dropping choices not yet
// saved. Without a settings object it falls back to defaults: fill when empty for updates, index 1
// for adding, and the check box ticked. The entries must be added before the index is set, as an
// index into an empty combo selects nothing.
void TfmDownloadPrefs::FillCombos()
{
    const TComicPrefs* prefs = ComicPrefs;
    for (TRow& row : mRows) {
        row.add->clear();
        row.update->clear();
        if (!row.field) {
            row.add->addItems(KeyTexts());
            row.add->setCurrentIndex(prefs ? prefs->DownloadKeyInfo() : 1);
            // Updates never change key information through these rules.
            row.update->addItem(UpdateTexts().at(0));
            row.update->setCurrentIndex(0);
            row.update->setEnabled(false);
            continue;
        }
        const TComicRuleField field = *row.field;
        row.update->addItems(UpdateTexts());
        row.update->setCurrentIndex(prefs ? prefs->UpdateRule(field) : kUpdateEmptyFields);
        row.add->addItems(AddTexts(field == TComicRuleField::BackCover));
        row.add->setCurrentIndex(prefs ? prefs->AddRule(field) : 1);
        // Every added comic takes its series.
        if (field == TComicRuleField::Series) {
            // Shows the fixed choice whatever the settings hold; WriteSettings skips this rule, so
            // the stored number stays as it was.
            row.add->setCurrentIndex(1);
            row.add->setEnabled(false);
        }
    }
    ckShowBeforeUpdating->setChecked(prefs ? prefs->ShowDownloadSettingsBeforeUpdate() : true);
}

// Call this only after FormShow has filled the combos; before that their index is -1, and -1 would
// be stored. The combos of a hidden column are written as well, which puts back the values they
// were filled with. Without a settings object nothing is saved.
void TfmDownloadPrefs::WriteSettings() const
{
    TComicPrefs* prefs = ComicPrefs;
    if (!prefs)
        return;
    for (const TRow& row : mRows) {
        // Only the add combo of the key row carries a setting; its update combo is a disabled
        // placeholder.
        if (!row.field) {
            prefs->SetDownloadKeyInfo(row.add->currentIndex());
            continue;
        }
        prefs->SetUpdateRule(*row.field, row.update->currentIndex());
        if (*row.field != TComicRuleField::Series)
            prefs->SetAddRule(*row.field, row.add->currentIndex());
    }
    prefs->SetShowDownloadSettingsBeforeUpdate(ckShowBeforeUpdating->isChecked());
}

// Runs once, from the first showEvent. The placement comes first because the narrowing starts from
// the current width, and PlaceButtons comes after the narrowing because it measures the final
// width.
void TfmDownloadPrefs::FormShow()
{
    TFormPlacement::RestorePlacement(this, kPlacementKey);
    if (mShowAdd) {
        setWindowTitle(Text("strUpdateAddCaption", "Add and Update Settings"));
        mHelpKeyword = QStringLiteral("add-update-auto");
    } else {
        setWindowTitle(Text("strUpdateCaption", "Update Settings"));
        mHelpKeyword = QStringLiteral("update-auto");
    }
    pnUpdate->setVisible(mShowUpdate);
    pnAdd->setVisible(mShowAdd);
    // Each hidden column narrows the dialog, which then keeps its width.
    const std::pair<bool, int> columns[] = {{mShowUpdate, pnUpdate->minimumWidth()}, {mShowAdd, pnAdd->minimumWidth()}};
    for (const auto& [shown, columnWidth] : columns) {
        if (shown)
            continue;
        // Hiding a 177-wide add column takes a 610-wide dialog to 433, or to the width the check
        // box needs if that is more. When both columns are hidden, the second pass starts from the
        // width the first one left.
        const int narrowed = std::max(width() - columnWidth, NarrowestWidth());
        setMinimumWidth(narrowed);
        setMaximumWidth(narrowed);
        resize(narrowed, height());
    }
    PlaceButtons();
    FillCombos();
}

int TfmDownloadPrefs::NarrowestWidth() const
{
    const QMargins outer = layout()->contentsMargins();
    const QMargins bottom = pnBottom->layout()->contentsMargins();
    return outer.left() + outer.right() + bottom.left() + bottom.right() + ckShowBeforeUpdating->minimumWidth();
}

// Takes the buttons out of the grid and puts them back where they fit. If the check box and
// margins need 400, the gap 8 and the buttons 160, they stay beside it from 568 upwards; a dialog
// fixed at 433 gets them on a second row spanning both columns. maximumWidth() serves as the
// dialog's width, since the width is pinned.
void TfmDownloadPrefs::PlaceButtons()
{
    auto* grid = static_cast<QGridLayout*>(pnBottom->layout());
    const int besideWidth = NarrowestWidth() + grid->horizontalSpacing() + pnButtons->sizeHint().width();
    grid->removeWidget(pnButtons);
    if (maximumWidth() >= besideWidth)
        grid->addWidget(pnButtons, 0, 1, Qt::AlignRight);
    else
        grid->addWidget(pnButtons, 1, 0, 1, 2, Qt::AlignRight);
}

void TfmDownloadPrefs::FormClose()
{
    TFormPlacement::SavePlacement(this, kPlacementKey);
}

// Subtracts the wheel delta from the scroll position. A usual notch is 120, so turning up one
// notch at position 200 gives 80; at position 50 the scroll bar limits -70 to 0. Outside the
// scroll box it returns false and moves nothing.
bool TfmDownloadPrefs::sbControlsMouseWheel(const QPoint& globalPosition, int delta)
{
    const QRect bounds(sbControls->mapToGlobal(QPoint(0, 0)), sbControls->size());
    if (!bounds.contains(globalPosition))
        return false;
    QScrollBar* bar = sbControls->verticalScrollBar();
    bar->setValue(bar->value() - delta);
    return true;
}

void TfmDownloadPrefs::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A dialog can get further show events after being hidden. Running FormShow again would narrow
    // the window a second time and overwrite choices the user has not saved.
    if (mShown)
        return;
    mShown = true;
    FormShow();
}

// Accept, reject and closing the window all pass through here, so the placement is saved after
// Cancel too. It is saved before the base class hides the dialog.
void TfmDownloadPrefs::done(int result)
{
    FormClose();
    QDialog::done(result);
}

// F1 opens the topic FormShow picked for the visible columns. Other keys go on to QDialog, which
// handles Escape and Enter.
void TfmDownloadPrefs::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1 && dmGlobal) {
        dmGlobal->ShowHelpTopic(mHelpKeyword, QString());
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TfmDownloadPrefs::eventFilter(QObject* watched, QEvent* event)
{
    // The wheel scrolls the rows, not the combo under the pointer.
    if (event->type() == QEvent::Wheel) {
        // Returning true swallows the event, so the combo or the viewport does not handle the same
        // turn again.
        auto* wheel = static_cast<QWheelEvent*>(event);
        if (sbControlsMouseWheel(wheel->globalPosition().toPoint(), wheel->angleDelta().y()))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}
