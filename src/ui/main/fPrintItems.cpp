/*
 * Shows the print dialog and turns its choices into a printout, a preview or a saved template. The
 * constructor builds the controls, and the first show fills them from the settings; done() writes
 * them back on closing. Printing runs through DoPrintItems: it generates a template unless a saved
 * one is chosen, works out the paging, sorts a copy of the items and has TPrintHtmlProcess make
 * the HTML, which THtmlPrinter prints or previews. mPrinter carries the page layout and
 * destination between the setup dialogs, the settings and the printout. The current saved template
 * lives in the shared TemplateList(), not in the window.
 */
#include "ui/main/fPrintItems.h"

#include "filters/cFieldListManager.h"
#include "global/dGlobalBase.h"
#include "model/cData.h"
#include "model/cFieldRefs.h"
#include "model/cRootItem.h"
#include "model/cTemplate.h"
#include "output/cPrintHtmlProcess.h"
#include "platform/registry/Registry.h"
#include "services/FileUtils.h"
#include "services/Logger.h"
#include "services/MessageDialogs.h"
#include "services/TextUtils.h"
#include "services/cColorUtil.h"
#include "services/cVellorPrefs.h"
#include "services/dLocalisation.h"
#include "ui/common/DialogUtils.h"
#include "ui/common/GlobalModuleUi.h"
#include "ui/common/TemplateMenus.h"
#include "ui/common/cAppFonts.h"
#include "ui/common/cFormPlacement.h"
#include "ui/common/fCheckBoxMsg.h"
#include "ui/common/fCreateXSLTemplate.h"
#include "ui/output/cOutputDialogs.h"
#include "ui/main/cHtmlPrinter.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QFileDialog>
#include <QFontComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPageSetupDialog>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// The section under which LoadSettings and SaveSettings keep every value; with another name the
// stored choices would no longer be found.
const QString kSection = QStringLiteral("fmPrintHTML");

void Trace(const QString& text)
{
    LogMessage(text, false, 99, CurrentLogLevel());
}

// Colours are stored as the settings always kept them: red in the low byte.
std::uint32_t ToStoredColor(const QColor& color)
{
    // Example: pure red gives 255 and pure blue gives 16711680. Alpha is dropped.
    return std::uint32_t(color.red()) | std::uint32_t(color.green()) << 8 | std::uint32_t(color.blue()) << 16;
}

// The reverse of ToStoredColor: 0xFF8000 gives red 0, green 128 and blue 255. Bits above the
// lowest 24 are ignored, so a negative number from the settings still gives a valid colour.
QColor FromStoredColor(std::uint32_t value)
{
    return QColor(int(value & 0xFF), int(value >> 8 & 0xFF), int(value >> 16 & 0xFF));
}

// The button itself holds the colour as a dynamic property; there is no separate field to keep in
// step. A button never given one yields an invalid QColor.
QColor ShapeColor(const QToolButton* shape)
{
    return shape->property("color").value<QColor>();
}

// Property and style sheet must change together: the first is what gets saved and printed, the
// second is what the person sees.
void SetShapeColor(QToolButton* shape, const QColor& color)
{
    shape->setProperty("color", color);
    shape->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: 1px solid #808080; }").arg(color.name()));
}

QString WithoutCenter(QString text)
{
    // Matches the opening and the closing tag in any case, so "<CENTER>Page</center>" becomes
    // "Page". A tag with attributes does not match. The pattern is static and so compiled once.
    static const QRegularExpression center(QStringLiteral("</?center>"), QRegularExpression::CaseInsensitiveOption);
    return text.remove(center);
}

// Unlike QString::trimmed this keeps leading spaces. Text made of spaces alone comes back empty.
QString TrimmedRight(const QString& text)
{
    qsizetype end = text.size();
    while (end > 0 && text[end - 1].isSpace())
        --end;
    return text.left(end);
}
} // namespace

TPrintPaging PrintPagingFor(const TPrintPagingChoice& choice, const TTemplate& printTemplate)
{
    // In both paging numbers -1 means not decided yet. The layout choice fills them first and the
    // template's own values fill what is left.
    TPrintPaging paging;
    paging.thumbnails = printTemplate.mGenerateTableIncThumbs;
    if (choice.layout == TPrintPagingChoice::Thumbs) {
        paging.thumbnails = true;
        // 5 columns by 4 rows make pages of 20 items. The spin boxes start at 1, so the dialog
        // never passes a product of 0.
        paging.itemsPerPage = choice.columns * choice.rows;
        paging.thumbnailColumns = choice.columns;
    } else if (choice.layout == TPrintPagingChoice::List && choice.pagedList) {
        // A paged list takes its count from the dialog. One long list skips this branch and the
        // fallback below, so its items per page stay as they began.
        paging.itemsPerPage = choice.itemsPerPage;
        paging.thumbnailColumns = choice.columns;
    }
    // Saved templates print in pages by their own count when the list is paged.
    if (paging.itemsPerPage == -1 && choice.pagedList)
        paging.itemsPerPage = printTemplate.mGenerateItemCount > 0
                                  ? printTemplate.mGenerateItemCount
                                  : printTemplate.mGenerateTableCols * printTemplate.mGenerateTableRows;
    // Reached with -1 for saved templates and for one long list, which then use the template's
    // column count.
    if (paging.thumbnailColumns == -1)
        paging.thumbnailColumns = printTemplate.mGenerateTableCols;
    return paging;
}

// Turns the marks a person types into the codes used for header and footer: "Page #page" becomes
// "Page &p of &P", and "#DATE" becomes "&d". Trailing white space and centre tags are removed on
// the way.
QString PrintMarksText(const QString& memo)
{
    QString text = TrimmedRight(memo);
    text.replace(QStringLiteral("#date"), QStringLiteral("&d"), Qt::CaseInsensitive);
    text.replace(QStringLiteral("#page"), QStringLiteral("&p of &P"), Qt::CaseInsensitive);
    return WithoutCenter(text);
}

// --- The window ---------------------------------------------------------------

TfmPrintItems::TfmPrintItems(TDataRefList* selection, int selListType, const QString& templateType, QWidget* owner,
                             TMainSortFields mainSortFields)
    : QDialog(owner),
      mSelectionList(selection),
      mSelListType(selListType),
      mTemplateType(templateType.isEmpty() ? kTemplateTypePrint : templateType),
      mMainSortFields(std::move(mainSortFields))
{
    setObjectName(QStringLiteral("fmPrintItems"));
    setWindowTitle(QStringLiteral("Print"));
    siLang.Register(QStringLiteral("fmPrintItems"), &dmLocalisation().siLangDisp);
    // Missing preferences leave the folder empty.
    mTemplateFolder = Prefs ? Prefs->UserTemplatesFolder() : QString();
    mPrintProcess = std::make_unique<TPrintHtmlProcess>(this, CurrentRoot());

    auto* layout = new QVBoxLayout(this);
    // The tool bar: print, preview, setup and the saved templates.
    auto* tools = new QHBoxLayout;
    btPrint = new QPushButton(QStringLiteral("&Print"), this);
    btPrint->setObjectName(QStringLiteral("btPrint"));
    btPrintPreview = new QPushButton(QStringLiteral("Print Pre&view"), this);
    btPrintPreview->setObjectName(QStringLiteral("btPrintPreview"));
    btPageSetup = new QPushButton(QStringLiteral("Page Set&up..."), this);
    btPageSetup->setObjectName(QStringLiteral("btPageSetup"));
    btPrinterSetup = new QPushButton(QStringLiteral("P&rinter Setup..."), this);
    btPrinterSetup->setObjectName(QStringLiteral("btPrinterSetup"));
    miPrintTemplate = new QToolButton(this);
    miPrintTemplate->setObjectName(QStringLiteral("miPrintTemplate"));
    // A press opens the menu at once, as the button has no action of its own. Its text shows the
    // current template, set in FillTemplateMenu.
    miPrintTemplate->setPopupMode(QToolButton::InstantPopup);
    mTemplateMenu = new QMenu(miPrintTemplate);
    miPrintTemplate->setMenu(mTemplateMenu);
    for (QWidget* tool : std::initializer_list<QWidget*>{btPrint, btPrintPreview, btPageSetup, btPrinterSetup})
        tools->addWidget(tool);
    tools->addWidget(new QLabel(QStringLiteral("Select Template:"), this));
    tools->addWidget(miPrintTemplate, 1);
    layout->addLayout(tools);

    auto* tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("tcMain"));
    auto* main = new QWidget(tabs);
    auto* mainLayout = new QHBoxLayout(main);
    auto* left = new QVBoxLayout;
    // Qt makes radio buttons with the same parent exclude each other, so every choice gets a group
    // box or page as parent. Moving rbAll or rbSelection elsewhere would break the pair. The title
    // and both captions are filled in when the window is shown.
    grSelectionType = new QGroupBox(main);
    grSelectionType->setObjectName(QStringLiteral("grSelectionType"));
    auto* itemsLayout = new QVBoxLayout(grSelectionType);
    rbAll = new QRadioButton(grSelectionType);
    rbAll->setObjectName(QStringLiteral("rbAll"));
    rbSelection = new QRadioButton(grSelectionType);
    rbSelection->setObjectName(QStringLiteral("rbSelection"));
    itemsLayout->addWidget(rbAll);
    itemsLayout->addWidget(rbSelection);
    left->addWidget(grSelectionType);

    auto* sort = new QGroupBox(QStringLiteral("Sort Order"), main);
    sort->setObjectName(QStringLiteral("grSortOrder"));
    auto* sortLayout = new QVBoxLayout(sort);
    rbSortMainScreen = new QRadioButton(QStringLiteral("Use main screen setting"), sort);
    rbSortMainScreen->setObjectName(QStringLiteral("rbSortMainScreen"));
    laSortMainScreen = new QLabel(sort);
    laSortMainScreen->setObjectName(QStringLiteral("laSortMainScreen"));
    rbSortCustom = new QRadioButton(QStringLiteral("Custom sort order"), sort);
    rbSortCustom->setObjectName(QStringLiteral("rbSortCustom"));
    laSortCustom = new QLabel(sort);
    laSortCustom->setObjectName(QStringLiteral("laSortCustom"));
    btSortFields = new QPushButton(QStringLiteral("Sort &Fields..."), sort);
    btSortFields->setObjectName(QStringLiteral("btSortFields"));
    for (QWidget* widget : std::initializer_list<QWidget*>{rbSortMainScreen, laSortMainScreen, rbSortCustom,
                                                           laSortCustom, btSortFields})
        sortLayout->addWidget(widget);
    left->addWidget(sort);

    grLayout = new QGroupBox(QStringLiteral("Layout"), main);
    grLayout->setObjectName(QStringLiteral("grLayout"));
    auto* layoutChoice = new QVBoxLayout(grLayout);
    rbList = new QRadioButton(QStringLiteral("&List"), grLayout);
    rbList->setObjectName(QStringLiteral("rbList"));
    rbThumbs = new QRadioButton(QStringLiteral("&Thumbnails"), grLayout);
    rbThumbs->setObjectName(QStringLiteral("rbThumbs"));
    rbTemplates = new QRadioButton(QStringLiteral("Saved Te&mplates"), grLayout);
    rbTemplates->setObjectName(QStringLiteral("rbTemplates"));
    btFields = new QPushButton(QStringLiteral("&Columns..."), grLayout);
    btFields->setObjectName(QStringLiteral("btFields"));
    for (QWidget* widget : std::initializer_list<QWidget*>{rbList, rbThumbs, rbTemplates, btFields})
        layoutChoice->addWidget(widget);
    left->addWidget(grLayout);
    left->addStretch(1);
    mainLayout->addLayout(left);

    gbPrintTypes = new QGroupBox(main);
    gbPrintTypes->setObjectName(QStringLiteral("gbPrintTypes"));
    auto* types = new QVBoxLayout(gbPrintTypes);
    // The stack must exist before the page builders run, since they use it as the parent of their
    // pages.
    pcPrint = new QStackedWidget(gbPrintTypes);
    pcPrint->setObjectName(QStringLiteral("pcPrint"));
    // The cast holds because BuildReportDetails creates a QGroupBox. The group is in no page yet:
    // ShowLayout puts it into the list or thumbnails page.
    grReportDetails = static_cast<QGroupBox*>(BuildReportDetails());
    tsList = BuildListPage();
    tsThumbs = BuildThumbsPage();
    tsTemplates = BuildTemplatesPage();
    pcPrint->addWidget(tsList);
    pcPrint->addWidget(tsThumbs);
    pcPrint->addWidget(tsTemplates);
    types->addWidget(pcPrint);
    mainLayout->addWidget(gbPrintTypes, 1);
    tabs->addTab(main, QStringLiteral("Print"));
    tabs->addTab(BuildHeaderFooterPage(), QStringLiteral("Header and Footer"));
    layout->addWidget(tabs, 1);

    auto* bottom = new QHBoxLayout;
    btHelp = new QPushButton(QStringLiteral("&Help"), this);
    btHelp->setObjectName(QStringLiteral("btHelp"));
    btCancel = new QPushButton(QStringLiteral("Close"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    bottom->addWidget(btHelp);
    bottom->addStretch(1);
    bottom->addWidget(btCancel);
    layout->addLayout(bottom);

    // Connected only after all pages are built, because several of these controls are created by
    // the Build methods and would be null earlier.
    connect(btPrint, &QPushButton::clicked, this, &TfmPrintItems::btPrintClick);
    connect(btPrintPreview, &QPushButton::clicked, this, &TfmPrintItems::btPrintPreviewClick);
    connect(btPageSetup, &QPushButton::clicked, this, &TfmPrintItems::btPageSetupClick);
    connect(btPrinterSetup, &QPushButton::clicked, this, &TfmPrintItems::btPrinterSetupClick);
    connect(btSaveTemplate, &QPushButton::clicked, this, &TfmPrintItems::btSaveTemplateClick);
    connect(btSortFields, &QPushButton::clicked, this, &TfmPrintItems::btSortFieldsClick);
    connect(btFields, &QPushButton::clicked, this, &TfmPrintItems::btFieldsClick);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    ConnectHelp(this, btHelp, QStringLiteral("print-screen"));
    // clicked comes from the person, not from setChecked. Code that checks one of these buttons
    // itself must therefore call the handler as well, as LoadSettings and UpdateControls do.
    connect(rbList, &QRadioButton::clicked, this, &TfmPrintItems::rbListClick);
    connect(rbThumbs, &QRadioButton::clicked, this, &TfmPrintItems::rbThumbsClick);
    connect(rbTemplates, &QRadioButton::clicked, this, &TfmPrintItems::rbTemplatesClick);
    // Switching between all and selected items can change GetListType(), and the template menu is
    // filtered by that type.
    connect(rbAll, &QRadioButton::clicked, this, &TfmPrintItems::FillTemplateMenu);
    // UpdateControls goes first because it may move the layout from thumbnails to list. The menu
    // is then filled for the final state.
    connect(rbSelection, &QRadioButton::clicked, this, [this] {
        UpdateControls();
        FillTemplateMenu();
    });
    for (QRadioButton* button : {rbPagedList, rbLongList, rbSortMainScreen, rbSortCustom})
        connect(button, &QRadioButton::clicked, this, &TfmPrintItems::UpdateControls);
    connect(shFontColor, &QToolButton::clicked, this, [this] { PickColor(shFontColor); });
    connect(shThumbBGColor, &QToolButton::clicked, this, [this] { PickColor(shThumbBGColor); });
    resize(720, 520);
    TAppFonts::SetFonts(this);
    mTranslator.Attach(this);
}

// Defined here because destroying the unique_ptr mPrintProcess needs the complete
// TPrintHtmlProcess, which is included above.
TfmPrintItems::~TfmPrintItems() = default;

// Runs the window modally and destroys it on return. The selection is kept as a plain pointer, so
// the caller's list must outlive the call.
bool TfmPrintItems::OpenForm(TDataRefList* selection, int selListType, const QString& templateType, QWidget* owner,
                             TMainSortFields mainSortFields)
{
    std::unique_ptr<TfmPrintItems> window =
        CreateInstance(selection, selListType, templateType, owner, std::move(mainSortFields));
    return window->exec() == QDialog::Accepted;
}

std::unique_ptr<TfmPrintItems> TfmPrintItems::CreateInstance(TDataRefList* selection, int selListType,
                                                             const QString& templateType, QWidget* owner,
                                                             TMainSortFields mainSortFields)
{
    return std::make_unique<TfmPrintItems>(selection, selListType, templateType, owner, std::move(mainSortFields));
}

// The preset belongs to the current list type, so the answer can change with the selected items
// button. It is null without a manager, or when the preset is not a sort list.
TSortFieldRefList* TfmPrintItems::GetSortFields() const
{
    TFieldListManager* manager = FieldListManager();
    return manager ? dynamic_cast<TSortFieldRefList*>(manager->GetPrintSortFields(TListType(GetListType())))
                   : nullptr;
}

TDataFieldRefList* TfmPrintItems::GetColumnFields() const
{
    TFieldListManager* manager = FieldListManager();
    return manager ? manager->GetPrintColumnFields(TListType(GetListType())) : nullptr;
}

// A missing translation comes back empty and is replaced by the English text, so callers can pass
// the result straight to a caption.
QString TfmPrintItems::Text(const QString& key, const QString& english) const
{
    const QString text = siLang.GetText(key);
    return text.isEmpty() ? english : text;
}

QWidget* TfmPrintItems::BuildReportDetails()
{
    auto* group = new QGroupBox(QStringLiteral("Report Details"), this);
    group->setObjectName(QStringLiteral("grReportDetails"));
    auto* form = new QFormLayout(group);
    edReportTitle = new QLineEdit(QStringLiteral("Photo Album"), group);
    edReportTitle->setObjectName(QStringLiteral("edReportTitle"));
    cbFont = new QFontComboBox(group);
    cbFont->setObjectName(QStringLiteral("cbFont"));
    seFontsize = new QSpinBox(group);
    seFontsize->setObjectName(QStringLiteral("seFontsize"));
    // QSpinBox clamps what it is given, so a stored size of 0 is shown and used as 1.
    seFontsize->setRange(1, 100);
    shFontColor = new QToolButton(group);
    shFontColor->setObjectName(QStringLiteral("shFontColor"));
    // These starting colours stay in force when there are no preferences to load.
    SetShapeColor(shFontColor, Qt::black);
    ckIncludeDate = new QCheckBox(QStringLiteral("Include report &date"), group);
    ckIncludeDate->setObjectName(QStringLiteral("ckIncludeDate"));
    form->addRow(QStringLiteral("Report &title"), edReportTitle);
    form->addRow(QStringLiteral("F&ont"), cbFont);
    form->addRow(QStringLiteral("Font si&ze"), seFontsize);
    form->addRow(QStringLiteral("Font colo&r"), shFontColor);
    form->addRow(ckIncludeDate);
    // The button is parented to the window, not the group, because ShowLayout places it below the
    // group as a widget of its own.
    btSaveTemplate = new QPushButton(QStringLiteral("&Save As Template..."), this);
    btSaveTemplate->setObjectName(QStringLiteral("btSaveTemplate"));
    return group;
}

QWidget* TfmPrintItems::BuildListPage()
{
    auto* page = new QWidget(pcPrint);
    page->setObjectName(QStringLiteral("tsList"));
    auto* layout = new QVBoxLayout(page);
    auto* paging = new QHBoxLayout;
    rbPagedList = new QRadioButton(QStringLiteral("Paged List, items per page:"), page);
    rbPagedList->setObjectName(QStringLiteral("rbPagedList"));
    edItemsPerPage = new QSpinBox(page);
    edItemsPerPage->setObjectName(QStringLiteral("edItemsPerPage"));
    edItemsPerPage->setRange(1, 999);
    paging->addWidget(rbPagedList);
    paging->addWidget(edItemsPerPage);
    paging->addStretch(1);
    layout->addLayout(paging);
    rbLongList = new QRadioButton(QStringLiteral("One long list"), page);
    rbLongList->setObjectName(QStringLiteral("rbLongList"));
    layout->addWidget(rbLongList);
    ckRowshading = new QCheckBox(QStringLiteral("Row shading"), page);
    ckRowshading->setObjectName(QStringLiteral("ckRowshading"));
    ckListIncludeCoverThumbnail = new QCheckBox(QStringLiteral("Include cover thumbnail"), page);
    ckListIncludeCoverThumbnail->setObjectName(QStringLiteral("ckListIncludeCoverThumbnail"));
    layout->addWidget(ckRowshading);
    layout->addWidget(ckListIncludeCoverThumbnail);
    // An empty slot: ShowLayout moves the report details and the save button in when the list page
    // is shown.
    mListDetails = new QVBoxLayout;
    layout->addLayout(mListDetails);
    layout->addStretch(1);
    return page;
}

QWidget* TfmPrintItems::BuildThumbsPage()
{
    auto* page = new QWidget(pcPrint);
    page->setObjectName(QStringLiteral("tsThumbs"));
    auto* layout = new QVBoxLayout(page);
    auto* form = new QFormLayout;
    edColsInIndexTable = new QSpinBox(page);
    edColsInIndexTable->setObjectName(QStringLiteral("edColsInIndexTable"));
    // The lower limit of 1 for columns and rows also keeps their product, the items per thumbnail
    // page, above zero.
    edColsInIndexTable->setRange(1, 999);
    edRowsInIndexTable = new QSpinBox(page);
    edRowsInIndexTable->setObjectName(QStringLiteral("edRowsInIndexTable"));
    edRowsInIndexTable->setRange(1, 999);
    shThumbBGColor = new QToolButton(page);
    shThumbBGColor->setObjectName(QStringLiteral("shThumbBGColor"));
    SetShapeColor(shThumbBGColor, Qt::white);
    form->addRow(QStringLiteral("Columns"), edColsInIndexTable);
    form->addRow(QStringLiteral("Rows per page"), edRowsInIndexTable);
    form->addRow(QStringLiteral("Thumbnail background"), shThumbBGColor);
    layout->addLayout(form);
    ckThumbShowCaption = new QCheckBox(QStringLiteral("Show captions"), page);
    ckThumbShowCaption->setObjectName(QStringLiteral("ckThumbShowCaption"));
    layout->addWidget(ckThumbShowCaption);
    // The counterpart of mListDetails. The same controls move between the two slots, so a title
    // typed for the list stays for the thumbnails.
    mThumbsDetails = new QVBoxLayout;
    layout->addLayout(mThumbsDetails);
    layout->addStretch(1);
    return page;
}

// This page only explains itself; the template is picked in the tool bar menu, which stays visible
// with the other layouts too.
QWidget* TfmPrintItems::BuildTemplatesPage()
{
    auto* page = new QWidget(pcPrint);
    page->setObjectName(QStringLiteral("tsTemplates"));
    auto* layout = new QVBoxLayout(page);
    laTemplate = new QLabel(
        QStringLiteral("Prints with the saved template chosen under \"Select Template:\"."), page);
    laTemplate->setObjectName(QStringLiteral("laTemplate"));
    laTemplate->setWordWrap(true);
    layout->addWidget(laTemplate);
    layout->addStretch(1);
    return page;
}

QWidget* TfmPrintItems::BuildHeaderFooterPage()
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("tsHeaderFooter"));
    auto* form = new QFormLayout(page);
    edHeader = new QPlainTextEdit(page);
    edHeader->setObjectName(QStringLiteral("edHeader"));
    edFooter = new QPlainTextEdit(page);
    edFooter->setObjectName(QStringLiteral("edFooter"));
    edHeader->setMaximumHeight(60);
    edFooter->setMaximumHeight(60);
    form->addRow(QStringLiteral("&Header"), edHeader);
    form->addRow(QStringLiteral("&Footer"), edFooter);
    ckPrintBackgrounds = new QCheckBox(QStringLiteral("Print &background colours and pictures"), page);
    ckPrintBackgrounds->setObjectName(QStringLiteral("ckPrintBackgrounds"));
    // Backgrounds are on from the start, the same default LoadSettings uses when nothing is
    // stored.
    ckPrintBackgrounds->setChecked(true);
    form->addRow(ckPrintBackgrounds);
    // PrintMarksText replaces these two marks, so a mark added here needs a replacement there.
    auto* hints = new QLabel(QStringLiteral("#date  -  Current date\n#page -  Page number\n\nUse plain text or valid HTML."),
                             page);
    hints->setObjectName(QStringLiteral("laHints"));
    form->addRow(hints);
    return page;
}

// --- Opening and closing ------------------------------------------------------

void TfmPrintItems::showEvent(QShowEvent* event)
{
    // A show event can come again after the window was hidden. Without the flag, FormShow would
    // then load the stored settings over what the person had set. It is raised first so that a
    // nested show event cannot start the setup twice.
    if (!mShown) {
        mShown = true;
        FormShow();
    }
    QDialog::showEvent(event);
}

// The order counts. UpdateSelectionCaptions decides whether rbSelection is enabled, LoadSettings
// relies on that, and the printer and labels then follow the loaded values.
void TfmPrintItems::FormShow()
{
    if (Prefs && !Prefs->RegistryRoot().isEmpty())
        TFormPlacement::RestorePlacement(this, Prefs->RegistryRoot());
    UpdateSelectionCaptions();
    LoadSettings();
    // Filled after loading, even if rbTemplatesClick has done it already: the button for all or
    // selected items is restored later in LoadSettings, and it decides the list type.
    FillTemplateMenu();
    // Set before the margins, because Qt checks margins against the page as it is turned at that
    // moment. A stored 2000 becomes 20 mm.
    mPrinter.setPageOrientation(mOrientation == 1 ? QPageLayout::Landscape : QPageLayout::Portrait);
    // The kept margins are hundredths of a millimetre; the header and footer
    // are printed in them.
    mPrinter.setPageMargins(QMarginsF(mMarginLeft, mMarginTop, mMarginRight, mMarginBottom) / 100.0,
                            QPageLayout::Millimeter);
    TRootItem* root = CurrentRoot();
    // The plural name goes into the translated pattern, for example "Comics to print". Without a
    // root the name part is empty.
    grSelectionType->setTitle(Text(QStringLiteral("IDS_0"), QStringLiteral("%s to print"))
                                  .replace(QStringLiteral("%s"), root ? root->GetMainItemPlural() : QString()));
    UpdateSortLabels();
    UpdateControls();
}

// Sets the list layout as the starting point and writes both item counts. It must run before
// LoadSettings, which looks at whether rbSelection is enabled.
void TfmPrintItems::UpdateSelectionCaptions()
{
    pcPrint->setCurrentWidget(tsList);
    rbList->setChecked(true);
    TRootItem* root = CurrentRoot();
    const QString plural = root ? root->GetMainItemPlural() : QStringLiteral("Comics");
    const QString singular = root ? root->GetMainItemName() : QStringLiteral("Comic");
    // Counts the filtered items, the same list SortedItemList takes when all items are printed.
    const int all = root ? root->FilteredItemList().Count() : 0;
    // The name is filled in first and the number second: "All %s (%d)" with Comics and 12 becomes
    // "All Comics (12)".
    rbAll->setText(
        FillNumbers(FormatMessageTemplate(Text(QStringLiteral("IDS_12"), QStringLiteral("All %s (%d)")), {plural}),
                    {all}));
    // Printing a selection needs both a list and list type 2. Otherwise the button is disabled and
    // shows a count of 0.
    const bool enabled = mSelectionList && mSelListType == 2;
    rbSelection->setEnabled(enabled);
    const int count = enabled ? mSelectionList->Count() : 0;
    rbSelection->setText(
        FillNumbers(FormatMessageTemplate(Text(QStringLiteral("IDS_13"), QStringLiteral("Selected %s (%d)")),
                                          {SingularOrPlural(singular, plural, count)}),
                    {count}));
}

void TfmPrintItems::LoadSettings()
{
    if (!Prefs)
        return;
    TRegistryIniFile& ini = Prefs->Ini();
    // The list flag is asked first and wins if both flags are stored as true. Two false flags mean
    // thumbnails. With nothing stored the list is chosen.
    if (ini.ReadBool(kSection, QStringLiteral("UseListTemplate"), true)) {
        rbList->setChecked(true);
        // setChecked does not emit clicked, so the handler is called here to bring up the matching
        // page and title.
        rbListClick();
    } else if (ini.ReadBool(kSection, QStringLiteral("UseCustomTemplate"), false)) {
        rbTemplates->setChecked(true);
        rbTemplatesClick();
    } else {
        rbThumbs->setChecked(true);
        rbThumbsClick();
    }
    const bool longList = ini.ReadBool(kSection, QStringLiteral("LongList"), false);
    rbLongList->setChecked(longList);
    rbPagedList->setChecked(!longList);
    edItemsPerPage->setValue(ini.ReadInteger(kSection, QStringLiteral("ItemsPerPage"), 40));
    // Stored text becomes a single line without centre tags: "Page", a line break and "#page" come
    // back as "Page #page".
    const auto memo = [&ini](const QString& name, const QString& fallback) {
        return WithoutCenter(ini.ReadString(kSection, name, fallback)).replace(QLatin1Char('\n'), QLatin1Char(' '));
    };
    edHeader->setPlainText(memo(QStringLiteral("Header"), Text(QStringLiteral("IDS_1"), QStringLiteral("Page")) +
                                                               QStringLiteral(" #page")));
    edFooter->setPlainText(memo(QStringLiteral("Footer"), Text(QStringLiteral("IDS_2"), QStringLiteral("Printed on")) +
                                                               QStringLiteral(" #date")));
    const bool customSort = ini.ReadBool(kSection, QStringLiteral("Use Custom Sort Order"), false);
    rbSortCustom->setChecked(customSort);
    rbSortMainScreen->setChecked(!customSort);
    mOrientation = ini.ReadInteger(kSection, QStringLiteral("Orientation"), 0);
    // Margins are whole hundredths of a millimetre, so the default of 2000 is 20 mm.
    mMarginTop = ini.ReadInteger(kSection, QStringLiteral("Margin Top"), 2000);
    mMarginLeft = ini.ReadInteger(kSection, QStringLiteral("Margin Left"), 2000);
    mMarginRight = ini.ReadInteger(kSection, QStringLiteral("Margin Right"), 2000);
    mMarginBottom = ini.ReadInteger(kSection, QStringLiteral("Margin Bottom"), 2000);
    const int selectionType = ini.ReadInteger(kSection, QStringLiteral("Selection Type"), 0);
    (selectionType == 1 ? rbSelection : rbAll)->setChecked(true);
    // More than one selected item overrides the stored choice, as the person most likely wants to
    // print those. A single selected item leaves it alone.
    if (mSelectionList && mSelectionList->Count() > 1)
        rbSelection->setChecked(true);
    // Comes last, since either step above may have checked a disabled button. All items is then
    // used instead.
    if (rbSelection->isChecked() && !rbSelection->isEnabled())
        rbAll->setChecked(true);
    edReportTitle->setText(ini.ReadString(kSection, QStringLiteral("Report Title"),
                                          Text(QStringLiteral("IDS_3"), QStringLiteral("Comic List"))));
    edColsInIndexTable->setValue(ini.ReadInteger(kSection, QStringLiteral("Cols In Index Table"), 5));
    edRowsInIndexTable->setValue(ini.ReadInteger(kSection, QStringLiteral("Rows In Index Table"), 5));
    ckThumbShowCaption->setChecked(ini.ReadBool(kSection, QStringLiteral("Thumb Show Caption"), true));
    // White is 0xFFFFFF and black is 0 whichever end red is on, so the defaults need no
    // conversion. Other values do.
    SetShapeColor(shThumbBGColor, FromStoredColor(std::uint32_t(ini.ReadInteger(kSection, QStringLiteral("ThumbBGColor"), 0xFFFFFF))));
    SetShapeColor(shFontColor, FromStoredColor(std::uint32_t(ini.ReadInteger(kSection, QStringLiteral("FontColor"), 0))));
    cbFont->setCurrentFont(QFont(ini.ReadString(kSection, QStringLiteral("Font Name"), QStringLiteral("Arial"))));
    seFontsize->setValue(ini.ReadInteger(kSection, QStringLiteral("Font Size"), 8));
    ckIncludeDate->setChecked(ini.ReadBool(kSection, QStringLiteral("Include Report Date"), true));
    ckListIncludeCoverThumbnail->setChecked(ini.ReadBool(kSection, QStringLiteral("Include Thumbnails"), false));
    ckRowshading->setChecked(ini.ReadBool(kSection, QStringLiteral("Row shading"), true));
    ckPrintBackgrounds->setChecked(ini.ReadBool(kSection, QStringLiteral("Print Backgrounds"), true));
}

void TfmPrintItems::SaveSettings()
{
    if (!Prefs)
        return;
    TRegistryIniFile& ini = Prefs->Ini();
    // Three layouts are kept in two flags: thumbnails are written as false for both, which
    // LoadSettings reads back that way.
    ini.WriteBool(kSection, QStringLiteral("UseListTemplate"), rbList->isChecked());
    ini.WriteBool(kSection, QStringLiteral("UseCustomTemplate"), rbTemplates->isChecked());
    ini.WriteBool(kSection, QStringLiteral("LongList"), rbLongList->isChecked());
    ini.WriteInteger(kSection, QStringLiteral("ItemsPerPage"), edItemsPerPage->value());
    ini.WriteString(kSection, QStringLiteral("Header"), TrimmedRight(edHeader->toPlainText()));
    ini.WriteString(kSection, QStringLiteral("Footer"), TrimmedRight(edFooter->toPlainText()));
    ini.WriteBool(kSection, QStringLiteral("Use Custom Sort Order"), rbSortCustom->isChecked());
    // Taken from the printer, not from the field, because the setup dialogs change mPrinter
    // directly.
    mOrientation = mPrinter.pageLayout().orientation() == QPageLayout::Landscape ? 1 : 0;
    ini.WriteInteger(kSection, QStringLiteral("Orientation"), mOrientation);
    // Page Setup may have changed the margins.
    const QMarginsF margins = mPrinter.pageLayout().margins(QPageLayout::Millimeter) * 100.0;
    // The conversion between units can leave a fraction, so 1999.9 is rounded to 2000. Cutting it
    // off would shrink the margin a little with each closing.
    mMarginTop = qRound(margins.top());
    mMarginLeft = qRound(margins.left());
    mMarginRight = qRound(margins.right());
    mMarginBottom = qRound(margins.bottom());
    ini.WriteInteger(kSection, QStringLiteral("Margin Top"), mMarginTop);
    ini.WriteInteger(kSection, QStringLiteral("Margin Left"), mMarginLeft);
    ini.WriteInteger(kSection, QStringLiteral("Margin Right"), mMarginRight);
    ini.WriteInteger(kSection, QStringLiteral("Margin Bottom"), mMarginBottom);
    // Stored even when the selection was checked by LoadSettings itself because several items were
    // selected.
    ini.WriteInteger(kSection, QStringLiteral("Selection Type"), rbSelection->isChecked() ? 1 : 0);
    ini.WriteString(kSection, QStringLiteral("Report Title"), edReportTitle->text());
    ini.WriteInteger(kSection, QStringLiteral("Cols In Index Table"), edColsInIndexTable->value());
    ini.WriteInteger(kSection, QStringLiteral("Rows In Index Table"), edRowsInIndexTable->value());
    ini.WriteBool(kSection, QStringLiteral("Thumb Show Caption"), ckThumbShowCaption->isChecked());
    // A colour uses 24 bits, at most 16777215, so the signed number never turns negative.
    ini.WriteInteger(kSection, QStringLiteral("ThumbBGColor"), qint32(ToStoredColor(ShapeColor(shThumbBGColor))));
    ini.WriteInteger(kSection, QStringLiteral("FontColor"), qint32(ToStoredColor(ShapeColor(shFontColor))));
    ini.WriteString(kSection, QStringLiteral("Font Name"), cbFont->currentFont().family());
    ini.WriteInteger(kSection, QStringLiteral("Font Size"), seFontsize->value());
    ini.WriteBool(kSection, QStringLiteral("Include Report Date"), ckIncludeDate->isChecked());
    ini.WriteBool(kSection, QStringLiteral("Include Thumbnails"), ckListIncludeCoverThumbnail->isChecked());
    ini.WriteBool(kSection, QStringLiteral("Row shading"), ckRowshading->isChecked());
    ini.WriteBool(kSection, QStringLiteral("Print Backgrounds"), ckPrintBackgrounds->isChecked());
}

// QDialog sends accept, reject and the title bar's close through done(), so this one method covers
// every way out.
void TfmPrintItems::done(int result)
{
    // Written on every close, also after Cancel.
    SaveSettings();
    if (Prefs && !Prefs->RegistryRoot().isEmpty())
        TFormPlacement::SavePlacement(this, Prefs->RegistryRoot());
    // The base comes last: it hides the window and ends exec(), after which OpenForm destroys the
    // window.
    QDialog::done(result);
}

// --- State of the controls ------------------------------------------------------

int TfmPrintItems::GetItemSource() const
{
    // A custom item list takes precedence over both radio buttons. The results are 2 for that
    // list, 1 for the selection and 0 for all items.
    if (GetCustomItemList())
        return 2;
    return rbSelection->isChecked() ? 1 : 0;
}

// All items always count as list type 2; just a printed selection brings its own type. Templates,
// presets and sort fields are looked up by this value.
int TfmPrintItems::GetListType() const
{
    return rbSelection->isChecked() ? mSelListType : 2;
}

// List and thumbnails are generated from the dialog's settings. The saved templates are the one
// layout that is not.
bool TfmPrintItems::IsGeneratedLayout() const
{
    return !rbTemplates->isChecked();
}

// A saved layout gives the current print template. A generated one is looked up by its source,
// list type and template type, so the list and the thumbnails have different sources. The result
// can be null, which callers must handle.
TTemplate* TfmPrintItems::GetPrintTemplate()
{
    TTemplateList& list = TemplateList();
    if (!IsGeneratedLayout())
        return list.PrintTemplate();
    return list.getCustomTemplate(TemplateGenerationSource(mTemplateType, rbThumbs->isChecked()), GetListType(),
                                  mTemplateType);
}

QString TfmPrintItems::GetPrintCSSFileName() const
{
    // A generated layout links its own generated look; the saved template's
    // look would be looked for beside the generated file and never found.
    if (IsGeneratedLayout())
        return {};
    // A template without style sheets gives an empty name, which DoPrintItems passes on without
    // adding the folder.
    const TTemplate* current = TemplateList().PrintTemplate();
    return current && !current->mStyleSheetList.empty() ? TemplateList().PrintCSSFileName() : QString();
}

// Derives the enabled states afresh from the radio buttons and the template, so it can be called
// after any change. It does not call FillTemplateMenu, which itself ends here, so the two cannot
// loop.
void TfmPrintItems::UpdateControls()
{
    edItemsPerPage->setEnabled(rbPagedList->isChecked());
    const bool printable = GetPrintTemplate() != nullptr;
    btPrint->setEnabled(printable);
    btPrintPreview->setEnabled(printable);
    // Both controls are enabled first and switched off below if needed. That way they come back
    // when the list type returns to 2.
    ckListIncludeCoverThumbnail->setEnabled(true);
    rbThumbs->setEnabled(true);
    btSortFields->setEnabled(rbSortCustom->isChecked());
    if (GetListType() != 2) {
        ckListIncludeCoverThumbnail->setEnabled(false);
        rbThumbs->setEnabled(false);
        // A disabled layout must not stay chosen. The list takes over, and its handler is called
        // because setChecked does not emit clicked.
        if (rbThumbs->isChecked()) {
            rbList->setChecked(true);
            rbListClick();
        }
    }
}

// Refills the menu for the current list type, then updates the button text and the controls. Call
// it after each change of list type or current template.
void TfmPrintItems::FillTemplateMenu()
{
    TTemplateList& list = TemplateList();
    TRootItem* root = CurrentRoot();
    TTemplateFilter filter;
    filter.appName = root ? root->GetAppStr() : QStringLiteral("Comic");
    filter.templateType = kTemplateTypePrint;
    filter.itemType = GetListType();
    // Keeps the file GenerateListTemplate writes for direct printing out of the menu, so this
    // working file is not offered as a saved template.
    filter.excludeXslFilename = list.getCustomTemplateFilename(GetListType(), mTemplateType);
    ::FillTemplateMenu(mTemplateMenu, list, filter, list.PrintTemplate(), list.PrintCSS(),
                     [this](int tag) { PrintTemplateOnClick(tag); });
    QString caption;
    if (const TTemplate* current = list.PrintTemplate()) {
        caption = current->mDescription;
        // The style sheet is named only when there is a choice of several; with a single one the
        // template's description is enough.
        if (current->mStyleSheetList.size() > 1 && list.PrintCSS())
            caption += QStringLiteral(" - ") + list.PrintCSS()->mDescription;
    }
    miPrintTemplate->setText(caption);
    UpdateControls();
}

void TfmPrintItems::PrintTemplateOnClick(int tag)
{
    // The tag packs two numbers: 3002 gives 3 and 2. The second part must stay below 1000, or it
    // would spill into the first.
    TemplateList().SwitchPrintTemplate(tag / 1000, tag % 1000);
    // Filling the menu again brings the button text and the enabled state in line with the new
    // choice.
    FillTemplateMenu();
}

void TfmPrintItems::ShowLayout(QWidget* page, const QString& caption)
{
    pcPrint->setCurrentWidget(page);
    gbPrintTypes->setTitle(caption);
    // The report details and Save As Template go with the generated layouts.
    QVBoxLayout* target = page == tsThumbs ? mThumbsDetails : page == tsList ? mListDetails : nullptr;
    // addWidget takes a widget out of its old layout and gives it the new page as parent. One set
    // of report controls thus serves both pages and keeps its values. The templates page has no
    // slot and moves nothing.
    if (target) {
        target->addWidget(grReportDetails);
        target->addWidget(btSaveTemplate);
    }
}

void TfmPrintItems::rbListClick()
{
    ShowLayout(tsList, Text(QStringLiteral("strList"), QStringLiteral("List")));
}

void TfmPrintItems::rbThumbsClick()
{
    ShowLayout(tsThumbs, Text(QStringLiteral("strThumbs"), QStringLiteral("Thumbnails")));
}

// With this button checked GetPrintTemplate answers with the saved template, so the menu text and
// the print buttons are brought up to date along with the page.
void TfmPrintItems::rbTemplatesClick()
{
    FillTemplateMenu();
    ShowLayout(tsTemplates, Text(QStringLiteral("strTemplates"), QStringLiteral("Saved Templates")));
    UpdateControls();
}

void TfmPrintItems::UpdateSortLabels()
{
    const QString prefix = Text(QStringLiteral("IDS_6"), QStringLiteral("Sort: "));
    const QString none = Text(QStringLiteral("IDS_5"), QStringLiteral("(none)"));
    // The text is shortened to the label's width, counted as at least 200 pixels because a label
    // not yet laid out can be much narrower. The tool tip keeps the full text.
    const auto show = [&](QLabel* label, TDataFieldRefList* fields) {
        const QString text = fields->Count() > 0 ? prefix + fields->GetDisplayString() : none;
        label->setText(FitTextToWidth(text, label->fontMetrics(), std::max(label->width(), 200)));
        label->setToolTip(text);
    };
    // Without main sort fields a text already shown is left alone; just an empty label gets
    // "(none)".
    if (TSortFieldRefList* main = mMainSortFields ? mMainSortFields(GetListType()) : nullptr)
        show(laSortMainScreen, main);
    else if (laSortMainScreen->text().isEmpty())
        laSortMainScreen->setText(none);
    // No preset at all reads "(no preset)", while a preset without fields reads "(none)" through
    // show.
    if (TDataFieldRefList* custom = GetSortFields())
        show(laSortCustom, custom);
    else
        laSortCustom->setText(Text(QStringLiteral("IDS_9"), QStringLiteral("(no preset)")));
}

// --- Presets and colours --------------------------------------------------------

namespace {
// Pops up the presets of a use; a sort use takes sort presets only, a column
// use column presets only.
void PopupPresets(QWidget* owner, int listType, int use, const std::function<void()>& afterChoice)
{
    // The callback is asked about each preset by its type. Any use other than ftPrintSort is
    // treated as a column use.
    OutputDialogs::PopupPresetMenu(owner, listType, use, afterChoice, [use](TDataFieldRefList* preset) {
        return use == ftPrintSort ? dynamic_cast<TSortFieldRefList*>(preset) != nullptr
                                  : dynamic_cast<TColumnFieldRefList*>(preset) != nullptr;
    });
}
} // namespace

// The sort label shows the chosen preset, so it is rewritten after the choice.
void TfmPrintItems::btSortFieldsClick()
{
    PopupPresets(this, GetListType(), ftPrintSort, [this] { UpdateSortLabels(); });
}

// Needs no action after the choice: the columns are shown nowhere here and are read when a
// template is generated.
void TfmPrintItems::btFieldsClick()
{
    PopupPresets(this, GetListType(), ftPrintColumns, {});
}

void TfmPrintItems::PickColor(QToolButton* shape)
{
    // A cancelled colour dialog returns an invalid colour, and the old one then stays.
    const QColor chosen = QColorDialog::getColor(ShapeColor(shape), this);
    if (chosen.isValid())
        SetShapeColor(shape, chosen);
}

// --- Generating and printing ----------------------------------------------------

bool TfmPrintItems::GenerateListTemplate(bool saveAsTemplate)
{
    // Copies the dialog's choices into the shared template list and writes a template from them.
    // Printing and saving both use it and differ only in the output file. On failure the message
    // is shown here, so callers just stop.
    TTemplateList& list = TemplateList();
    const int listType = GetListType();
    TColumnFieldRefList& columns = list.NewGenerateFieldList(listType);
    if (TDataFieldRefList* chosen = GetColumnFields())
        for (int i = 0; i < chosen->Count(); ++i) {
            TDataFieldRef* entry = chosen->getItem(i);
            TDataField* field = entry ? entry->Field() : nullptr;
            // Fields barred from export are left out of the printed columns too, as are entries
            // without a field.
            if (!field || !field->AllowExport())
                continue;
            const auto* column = dynamic_cast<const TColumnField*>(entry);
            // An entry that carries no width of its own gets 100.
            columns.AddColumn(field, column ? column->ColumnWidth() : 100);
        }
    // A reference, so the assignments below change the shared settings that DoGenerateTemplate
    // works from.
    TTemplateGenerateSettings& generate = list.mGenerate;
    generate.reportTitle = edReportTitle->text();
    generate.fontName = cbFont->currentFont().family();
    generate.includeDate = ckIncludeDate->isChecked();
    generate.incThumbnails = ckListIncludeCoverThumbnail->isChecked();
    generate.rowShading = ckRowshading->isChecked();
    generate.fontSize = seFontsize->value();
    generate.tableCols = edColsInIndexTable->value();
    generate.tableRows = edRowsInIndexTable->value();
    generate.itemCount = edItemsPerPage->value();
    generate.tableIncThumbs = rbThumbs->isChecked();
    // The helper is given the stored form, with red in the low byte, and not Qt's own order.
    // Passing rgb() would swap red and blue.
    generate.fontColor = QStringLiteral("#") + TColorUtil::TColorToHex(ToStoredColor(ShapeColor(shFontColor)));
    generate.thumbBGColor = QStringLiteral("#") + TColorUtil::TColorToHex(ToStoredColor(ShapeColor(shThumbBGColor)));
    generate.thumbShowCaption = ckThumbShowCaption->isChecked();
    // Thumbnails are forced on in the thumbnail layout; the check box read above belongs to the
    // list page and may be off.
    if (rbThumbs->isChecked())
        generate.incThumbnails = true;
    const QString input = TemplateGenerationSource(mTemplateType, rbThumbs->isChecked());
    // generate.filename is not set in this method, so it must hold the target before a call that
    // saves. Printing uses the working file of the list type and template type, which the next
    // printout writes again.
    const QString output =
        saveAsTemplate ? generate.filename : list.getCustomTemplateFilename(listType, mTemplateType);
    QString error;
    if (!list.DoGenerateTemplate(listType, mTemplateType, true, input, output, error)) {
        ShowInfoMessage(error);
        return false;
    }
    return true;
}

TSortFieldRefList* TfmPrintItems::GetActiveSortFields() const
{
    // Follows the main window's order or the print preset. Null means no sorting, either because
    // no callback was given or because there is no preset.
    if (rbSortMainScreen->isChecked())
        return mMainSortFields ? mMainSortFields(GetListType()) : nullptr;
    return GetSortFields();
}

std::unique_ptr<TDataRefList> TfmPrintItems::SortedItemList() const
{
    // A copy: sorting must not reorder the main window's own list.
    auto items = std::make_unique<TDataRefList>(nullptr, nullptr);
    const int itemSource = GetItemSource();
    const TDataRefList* source = itemSource == 1 ? mSelectionList : itemSource == 2 ? GetCustomItemList() : nullptr;
    TRootItem* root = CurrentRoot();
    // Covers all items, but also a custom or selected source that turns out null. Without a root
    // as well, the result is an empty list.
    if (!source && root)
        source = &root->FilteredItemList();
    for (int i = 0; source && i < source->Count(); ++i)
        items->Add(source->getItem(i));
    // Without sort fields the items keep the order of their source.
    if (const TSortFieldRefList* sort = GetActiveSortFields(); sort && sort->Count() > 0)
        items->Sort(sort);
    return items;
}

QString TfmPrintItems::GetHeaderText() const
{
    return PrintMarksText(edHeader->toPlainText());
}

QString TfmPrintItems::GetFooterText() const
{
    return PrintMarksText(edFooter->toPlainText());
}

bool TfmPrintItems::EnsurePrintDestination()
{
    // Asks only for PDF output without a file name. A real printer, or a file already chosen in
    // the printer setup, passes straight through.
    if (mPrinter.outputFormat() != QPrinter::PdfFormat || !mPrinter.outputFileName().isEmpty())
        return true;
    // Asked each time, from the last file: a second printout never
    // overwrites the first without a word (the dialog asks before it does).
    const QString file = QFileDialog::getSaveFileName(this, QStringLiteral("Print to PDF File"), mLastPdfFile,
                                                      QStringLiteral("PDF files (*.pdf)"));
    // Cancelling the file dialog cancels the printout, and the printer is left unchanged.
    if (file.isEmpty())
        return false;
    mPrinter.setOutputFileName(file);
    return true;
}

// The one path for both printing and preview. Template, destination, paging and items are settled
// in that order, so a failed template or a cancelled file dialog stops it before any item is
// gathered.
bool TfmPrintItems::DoPrintItems(bool preview)
{
    Trace(QStringLiteral("DoPrint - prepare print - Preview: %1").arg(BoolToYesNo(preview)));
    // Must come before GetPrintTemplate, so that the lookup finds the template made from the
    // present settings.
    if (IsGeneratedLayout() && !GenerateListTemplate(false)) {
        Trace(QStringLiteral("DoPrint - end"));
        return false;
    }
    TTemplate* printTemplate = GetPrintTemplate();
    // The test order keeps the file dialog from appearing when there is no template. A preview
    // needs no destination and is never asked for one.
    if (!printTemplate || (!preview && !EnsurePrintDestination())) {
        Trace(QStringLiteral("DoPrint - end"));
        return false;
    }
    // The folder is put in front without a separator, so mFolderName has to end with one.
    QString css = GetPrintCSSFileName();
    if (!css.isEmpty())
        css = printTemplate->mFolderName + css;
    TPrintPagingChoice choice;
    choice.layout = rbThumbs->isChecked()      ? TPrintPagingChoice::Thumbs
                    : rbTemplates->isChecked() ? TPrintPagingChoice::Templates
                                               : TPrintPagingChoice::List;
    choice.pagedList = !rbLongList->isChecked();
    choice.itemsPerPage = edItemsPerPage->value();
    choice.columns = edColsInIndexTable->value();
    choice.rows = edRowsInIndexTable->value();
    // Worked out after generating, because the fallbacks read the counts stored in the template.
    const TPrintPaging paging = PrintPagingFor(choice, *printTemplate);

    // The process gets only a plain pointer, so this list must live until DoPrint returns.
    std::unique_ptr<TDataRefList> items = SortedItemList();
    mPrintProcess->mList = items.get();
    mPrintProcess->mDetailsTemplateFile = printTemplate->GetFileName();
    mPrintProcess->mDetailsCSSFile = css;
    TPrintLayout layout;
    layout.itemsPerPage = paging.itemsPerPage;
    layout.thumbnailColumns = paging.thumbnailColumns;
    // The width inside the margins, in points of 1/72 inch. An upright A4 page of 210 mm with 20
    // mm at each side leaves 170 mm, about 482 points.
    layout.pageWidth = qRound(mPrinter.pageLayout().paintRect(QPageLayout::Point).width());
    layout.thumbnailTemplate = paging.thumbnails;
    layout.stitch = printTemplate->mSupportsStitching;
    layout.preview = preview;
    // Our own header, footer and printed backgrounds: nothing outside the
    // program is changed.
    TPrintDecorations decorations;
    decorations.header = GetHeaderText();
    decorations.footer = GetFooterText();
    decorations.printBackgrounds = ckPrintBackgrounds->isChecked();
    Trace(QStringLiteral("DoPrint - mPrintProcess.DoPrint"));
    // The process makes the HTML and hands it to this callback, which sends it to the preview or
    // the printer. The callback refers to local variables and is valid for this call only.
    const bool printed = mPrintProcess->DoPrint(
        [&](const QString& html, QString& error) {
            // The preview skips the wait cursor, since the person works in its window.
            if (preview)
                return THtmlPrinter::Preview(html, mPrinter, decorations, this, error);
            // Laying out and printing a long list takes a while.
            QApplication::setOverrideCursor(Qt::WaitCursor);
            const bool done = THtmlPrinter::Print(html, mPrinter, decorations, error);
            QApplication::restoreOverrideCursor();
            return done;
        },
        layout);
    // The sorted list is destroyed when the method ends, so the process must not keep pointing to
    // it.
    mPrintProcess->mList = nullptr;
    // Clearing the name makes EnsurePrintDestination ask again next time, with the last file as
    // its suggestion. This happens after a failed printout too.
    if (!preview && mPrinter.outputFormat() == QPrinter::PdfFormat) {
        mLastPdfFile = mPrinter.outputFileName();
        mPrinter.setOutputFileName(QString());
    }
    Trace(QStringLiteral("DoPrint - end"));
    return printed;
}

// --- Buttons ------------------------------------------------------------------

void TfmPrintItems::btPrintClick()
{
    DoPrintItems(false);
}

void TfmPrintItems::btPrintPreviewClick()
{
    // Without preferences the message is skipped, as there would be nowhere to keep the answer.
    if (Prefs && Prefs->ShowPrintPreviewMsg()) {
        bool dontShow = false;
        TfmCheckBoxMsg::OpenForm(
            this, Text(QStringLiteral("strPrintPreviewMsgCaption"), QStringLiteral("Print Preview")),
            Text(QStringLiteral("strPrintPreviewMsg"),
                 QStringLiteral("The preview shows at most 30 comics, or the first three pages. The printout holds "
                                "them all.")),
            Text(QStringLiteral("strDoNotShowAgain"), QStringLiteral("Don't show this message again")), 0, false,
            dontShow);
        // The preference says whether to show the message, so a ticked "don't show" is stored as
        // false.
        Prefs->SetShowPrintPreviewMsg(!dontShow);
    }
    DoPrintItems(true);
}

void TfmPrintItems::btPageSetupClick()
{
    // The dialog works directly on mPrinter, so its result needs no handling. The next printout
    // uses the new layout, and SaveSettings stores the orientation and margins on closing.
    QPageSetupDialog dialog(&mPrinter, this);
    dialog.exec();
}

void TfmPrintItems::btPrinterSetupClick()
{
    // The person picks the printer (or a PDF file) and its options, then
    // the printout goes there.
    QPrintDialog dialog(&mPrinter, this);
    dialog.setObjectName(QStringLiteral("PrintDialog"));
    // If the dialog has set a PDF file itself, EnsurePrintDestination finds the name and does not
    // ask again. Cancelling prints nothing.
    if (dialog.exec() == QDialog::Accepted)
        DoPrintItems(false);
}

void TfmPrintItems::btSaveTemplateClick()
{
    QString name;
    // The name is filled in by the dialog and used below to find the new template. Cancelling
    // leaves before anything is generated.
    if (!TfmCreateXSLTemplate::OpenForm(GetListType(), mTemplateType, name, this))
        return;
    if (!GenerateListTemplate(true))
        return;
    TRootItem* root = CurrentRoot();
    // The template list is set up again from both folders before the search by name, so the file
    // just written can be found and become the current print template.
    TemplateList().Init(root ? root->GetAppStr() : QStringLiteral("Comic"), GetTemplatesFolder(),
                        Prefs ? Prefs->UserTemplatesFolder() : QString());
    TemplateList().SetPrintTemplateByName(name);
    // Shows the new template as the current choice in the menu and on its button.
    FillTemplateMenu();
}
