/*
 * Builds the HTML export dialog with its three tabs and turns the choices into one run of the HTML
 * export process. The index page comes either from a listed template or from a custom one
 * generated out of the layout controls; the details template is kept by the shared template list.
 * Radio buttons that change the list type or layout refill the template choices, while others just
 * refresh what is enabled. On export the custom template is generated first, then the templates
 * are resolved, the items filled and sorted, and the process configured and run.
 */
#include "ui/output/fExportXSL.h"

#include "filters/cFieldListManager.h"
#include "model/cDataFields.h"
#include "model/cFieldRefs.h"
#include "model/cRootItem.h"
#include "model/cTemplate.h"
#include "output/cExportHtmlProcess.h"
#include "services/FileUtils.h"
#include "services/MessageDialogs.h"
#include "services/cVellorPrefs.h"
#include "ui/common/DialogUtils.h"
#include "ui/common/TemplateMenus.h"
#include "ui/common/fCreateXSLTemplate.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFontComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace OutputDialogs;

namespace {
const QString kSection = QStringLiteral("fmExportXSL");

// Names the application for the template list and the template menus; "Comic" stands in while no
// collection is open.
QString AppName()
{
    TRootItem* root = CurrentRoot();
    return root ? root->GetAppStr() : QStringLiteral("Comic");
}

// The range also guards loaded settings, since QSpinBox clamps a value set from code: a stored 0
// for items per page, whose range is 1 to 999, becomes 1.
QSpinBox* SpinBox(QWidget* parent, const char* name, int minimum, int maximum)
{
    auto* box = new QSpinBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setRange(minimum, maximum);
    return box;
}

// Returns the widget with its own type, so creating, naming and assigning it fit in one expression
// without a cast.
template <typename T>
T* Named(T* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}
} // namespace

// Windows keeps red in the lowest byte, then green, then blue, the reverse of the usual #rrggbb
// notation. 8939012 is hex 886604, which gives red 4, green 102 and blue 136, shown as #046688.
// Bits above the lowest 24 are ignored.
QColor ColorFromWindowsValue(int value)
{
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

// The inverse of ColorFromWindowsValue: red 4, green 102 and blue 136 add up to 4 + 26112 +
// 8912896 = 8939012. Transparency is not kept.
int WindowsValueFromColor(const QColor& color)
{
    return color.red() | (color.green() << 8) | (color.blue() << 16);
}

// Creates the widgets first and connects them last. Handlers for toggled check mLoading, because
// loading the settings flips the same controls the user does. The id passed in names the field
// whose first letter pages the alphabetical index.
TfmExportXSL::TfmExportXSL(const TExportSource& source, int defaultAZSortFieldID, QWidget* owner)
    : TExportDialog(source, owner), mDefaultSortfieldID(defaultAZSortFieldID),
      mItems(std::make_unique<TDataRefList>(nullptr, nullptr))
{
    setObjectName(QStringLiteral("fmExportXSL"));
    setWindowTitle(QStringLiteral("Export to HTML"));
    mTemplateFolder = Prefs ? Prefs->UserTemplatesFolder() : QString();
    auto* layout = new QVBoxLayout(this);
    auto* tabs = Named(new QTabWidget(this), "pcMain");
    layout->addWidget(tabs, 1);

    // --- General ---
    auto* general = new QWidget(tabs);
    auto* generalLayout = new QGridLayout(general);
    generalLayout->addWidget(ItemsBox(general, QStringLiteral("Items to export: "), QStringLiteral("All items"),
                                      QStringLiteral("Selected items")),
                             0, 0);

    auto* destination = Named(new QGroupBox(QStringLiteral("Destination"), general), "gbDestination");
    auto* destinationLayout = new QGridLayout(destination);
    auto* folderLabel = new QLabel(QStringLiteral("&Folder"), destination);
    destinationLayout->addWidget(folderLabel, 0, 0);
    edFolderName = Named(new QLineEdit(destination), "edFolderName");
    folderLabel->setBuddy(edFolderName);
    destinationLayout->addWidget(edFolderName, 0, 1);
    btBrowse = Named(new QPushButton(QStringLiteral("..."), destination), "btBrowse");
    destinationLayout->addWidget(btBrowse, 0, 2);
    destinationLayout->addWidget(new QLabel(QStringLiteral("Index Filename:"), destination), 1, 0);
    edIndexFilename = Named(new QLineEdit(QStringLiteral("index.html"), destination), "edIndexFilename");
    destinationLayout->addWidget(edIndexFilename, 1, 1);
    ckOverwriteExistingFiles = Named(
        new QCheckBox(QStringLiteral("Overwrite existing detail pages and image files"), destination),
        "ckOverwriteExistingFiles");
    destinationLayout->addWidget(ckOverwriteExistingFiles, 2, 0, 1, 3);
    generalLayout->addWidget(destination, 0, 1);

    auto* listType = Named(new QGroupBox(QStringLiteral("Index"), general), "gbListType");
    auto* listTypeLayout = new QGridLayout(listType);
    // The three index kinds exclude each other through their common parent listType. The two
    // navigation choices sit in a group box of their own, so picking one of them does not uncheck
    // the index kind.
    cbPagedList = Named(new QRadioButton(QStringLiteral("Paged List"), listType), "cbPagedList");
    cbLongList = Named(new QRadioButton(QStringLiteral("Single Long List"), listType), "cbLongList");
    cbAlphabeticalList =
        Named(new QRadioButton(QStringLiteral("Paged by First Letter of Title"), listType), "cbAlphabeticalList");
    edItemsPerPage = SpinBox(listType, "edItemsPerPage", 1, 999);
    rgNavLinks = Named(new QGroupBox(QStringLiteral("Navigation Links"), listType), "rgNavLinks");
    auto* navLayout = new QVBoxLayout(rgNavLinks);
    rbNavAlphabetical = Named(new QRadioButton(QStringLiteral("Alphabetical"), rgNavLinks), "rgNavLinks0");
    rbNavPageNumbers = Named(new QRadioButton(QStringLiteral("Page Numbers"), rgNavLinks), "rgNavLinks1");
    navLayout->addWidget(rbNavAlphabetical);
    navLayout->addWidget(rbNavPageNumbers);
    listTypeLayout->addWidget(cbPagedList, 0, 0);
    listTypeLayout->addWidget(new QLabel(QStringLiteral("Items per Page"), listType), 0, 1);
    listTypeLayout->addWidget(edItemsPerPage, 0, 2);
    listTypeLayout->addWidget(rgNavLinks, 1, 1, 1, 2);
    listTypeLayout->addWidget(cbLongList, 2, 0);
    listTypeLayout->addWidget(cbAlphabeticalList, 3, 0);
    generalLayout->addWidget(listType, 1, 0);

    auto* sortOrder = Named(new QGroupBox(QStringLiteral("Sort Order"), general), "gbSortOrder");
    auto* sortLayout = new QGridLayout(sortOrder);
    rbSortMainScreen = Named(new QRadioButton(QStringLiteral("Use main screen setting"), sortOrder), "rbSortMainScreen");
    rbSortCustom = Named(new QRadioButton(QStringLiteral("Custom setting for exporting"), sortOrder), "rbSortCustom");
    laSortMainScreen = Named(new QLabel(sortOrder), "laSortMainScreen");
    laSortCustom = Named(new QLabel(sortOrder), "laSortCustom");
    btSortFields = Named(new QPushButton(QStringLiteral("Edit..."), sortOrder), "btSortFields");
    sortLayout->addWidget(rbSortMainScreen, 0, 0);
    sortLayout->addWidget(laSortMainScreen, 1, 0);
    sortLayout->addWidget(rbSortCustom, 2, 0);
    sortLayout->addWidget(btSortFields, 2, 1);
    sortLayout->addWidget(laSortCustom, 3, 0);
    generalLayout->addWidget(sortOrder, 1, 1);
    ckShowIndexpage = Named(
        new QCheckBox(QStringLiteral("After exporting finishes, show index page in browser"), general), "ckShowIndexpage");
    generalLayout->addWidget(ckShowIndexpage, 2, 0, 1, 2);
    tabs->addTab(general, QStringLiteral("General"));

    // --- Index template ---
    auto* indexPage = new QWidget(tabs);
    auto* indexLayout = new QGridLayout(indexPage);
    // List or customize is one exclusive pair under indexPage, and the two layouts are another
    // under gbStylesheets. The nesting also lets UpdateControls disable the whole layout box at
    // once without touching the outer pair.
    rbSelectFromList = Named(new QRadioButton(QStringLiteral("Select from List:"), indexPage), "rbSelectFromList");
    cbIndex = Named(new QComboBox(indexPage), "cbIndex");
    rbCustomize = Named(new QRadioButton(QStringLiteral("Customize Template:"), indexPage), "rbCustomize");
    indexLayout->addWidget(rbSelectFromList, 0, 0);
    indexLayout->addWidget(cbIndex, 0, 1);
    indexLayout->addWidget(rbCustomize, 1, 0);
    gbStylesheets = Named(new QGroupBox(QStringLiteral("Layout"), indexPage), "gbStylesheets");
    auto* styleLayout = new QGridLayout(gbStylesheets);
    rbCustomTemplate = Named(new QRadioButton(QStringLiteral("List Layout"), gbStylesheets), "rbCustomTemplate");
    rbThumbnailTemplate = Named(new QRadioButton(QStringLiteral("Thumbnail Layout"), gbStylesheets), "rbThumbnailTemplate");
    auto* layoutChoice = new QButtonGroup(gbStylesheets);
    layoutChoice->addButton(rbCustomTemplate);
    layoutChoice->addButton(rbThumbnailTemplate);
    styleLayout->addWidget(rbCustomTemplate, 0, 0);
    styleLayout->addWidget(rbThumbnailTemplate, 0, 1);
    auto* form = new QFormLayout;
    edReportTitle = Named(new QLineEdit(gbStylesheets), "edReportTitle");
    form->addRow(QStringLiteral("Report Title"), edReportTitle);
    ckIncludeDate = Named(new QCheckBox(QStringLiteral("Include report creation date"), gbStylesheets), "ckIncludeDate");
    form->addRow(ckIncludeDate);
    cbFont = Named(new QFontComboBox(gbStylesheets), "cbFont");
    form->addRow(QStringLiteral("Font"), cbFont);
    seFontsize = SpinBox(gbStylesheets, "seFontsize", 1, 100);
    form->addRow(QStringLiteral("Size"), seFontsize);
    edThumbnailSize = SpinBox(gbStylesheets, "edThumbnailSize", 1, 999);
    form->addRow(QStringLiteral("Thumbnail size"), edThumbnailSize);
    btPickFontColor = Named(new QPushButton(gbStylesheets), "btPickFontColor");
    form->addRow(QStringLiteral("Text"), btPickFontColor);
    btPickBGColor = Named(new QPushButton(gbStylesheets), "btPickBGColor");
    form->addRow(QStringLiteral("Background"), btPickBGColor);
    styleLayout->addLayout(form, 1, 0, 1, 2);
    pcLayouts = Named(new QStackedWidget(gbStylesheets), "pcLayouts");
    auto* listLayoutPage = new QWidget(pcLayouts);
    auto* listLayoutBox = new QVBoxLayout(listLayoutPage);
    btFields = Named(new QPushButton(QStringLiteral("&Fields..."), listLayoutPage), "btFields");
    ckRowshading = Named(new QCheckBox(QStringLiteral("Enable row shading"), listLayoutPage), "ckRowshading");
    ckListIncludeCoverThumbnail = Named(new QCheckBox(QStringLiteral("Include thumbnail column"), listLayoutPage),
                                        "ckListIncludeCoverThumbnail");
    listLayoutBox->addWidget(btFields);
    listLayoutBox->addWidget(ckRowshading);
    listLayoutBox->addWidget(ckListIncludeCoverThumbnail);
    auto* thumbLayoutPage = new QWidget(pcLayouts);
    auto* thumbForm = new QFormLayout(thumbLayoutPage);
    edColsInIndexTable = SpinBox(thumbLayoutPage, "edColsInIndexTable", 1, 999);
    thumbForm->addRow(QStringLiteral("Columns"), edColsInIndexTable);
    btPickThumbBGColor = Named(new QPushButton(thumbLayoutPage), "btPickThumbBGColor");
    thumbForm->addRow(QStringLiteral("Thumbnail Background"), btPickThumbBGColor);
    ckThumbShowCaption = Named(new QCheckBox(QStringLiteral("Show Descriptions below Thumbs"), thumbLayoutPage),
                               "ckThumbShowCaption");
    thumbForm->addRow(ckThumbShowCaption);
    // The order of adding fixes the page numbers: 0 is the list layout and 1 the thumbnail layout,
    // as UpdateControls selects them.
    pcLayouts->addWidget(listLayoutPage);
    pcLayouts->addWidget(thumbLayoutPage);
    styleLayout->addWidget(pcLayouts, 2, 0, 1, 2);
    btSaveToList = Named(new QPushButton(QStringLiteral("Save to Template List"), gbStylesheets), "btSaveToList");
    styleLayout->addWidget(btSaveToList, 3, 1);
    indexLayout->addWidget(gbStylesheets, 2, 0, 1, 2);
    tabs->addTab(indexPage, QStringLiteral("Index Template"));

    // --- Details template ---
    auto* detailsPage = new QWidget(tabs);
    auto* detailsLayout = new QGridLayout(detailsPage);
    ckCreateDetails = Named(new QCheckBox(QStringLiteral("Create Detail Pages"), detailsPage), "ckCreateDetails");
    detailsLayout->addWidget(ckCreateDetails, 0, 0, 1, 2);
    detailsLayout->addWidget(new QLabel(QStringLiteral("Select Template for Detail Pages:"), detailsPage), 1, 0);
    miDetailsTemplate = Named(new QToolButton(detailsPage), "miDetailsTemplate");
    miDetailsTemplate->setPopupMode(QToolButton::InstantPopup);
    // The dialog owns the menu through mDetailsMenu, because setMenu on a tool button does not
    // take ownership. The menu object stays the same for the dialog's life and only its entries
    // are refilled.
    mDetailsMenu = std::make_unique<QMenu>();
    miDetailsTemplate->setMenu(mDetailsMenu.get());
    detailsLayout->addWidget(miDetailsTemplate, 1, 1);
    ckCopyImages = Named(
        new QCheckBox(QStringLiteral("Copy images to destination folder (enable this for web publishing)"), detailsPage),
        "ckCopyImages");
    detailsLayout->addWidget(ckCopyImages, 2, 0, 1, 2);
    auto* sizes = new QHBoxLayout;
    sizes->addWidget(new QLabel(QStringLiteral("Scale down images larger than"), detailsPage));
    edMaxImageWidth = SpinBox(detailsPage, "edMaxImageWidth", 0, 10000);
    sizes->addWidget(edMaxImageWidth);
    sizes->addWidget(new QLabel(QStringLiteral("px width or"), detailsPage));
    edMaxImageHeight = SpinBox(detailsPage, "edMaxImageHeight", 0, 10000);
    sizes->addWidget(edMaxImageHeight);
    sizes->addWidget(new QLabel(QStringLiteral("px height"), detailsPage));
    detailsLayout->addLayout(sizes, 3, 0, 1, 2);
    detailsLayout->setRowStretch(4, 1);
    tabs->addTab(detailsPage, QStringLiteral("Details Template"));

    AddButtons(layout, QStringLiteral("Export"), QStringLiteral("HTML_export_screen"));
    resize(760, 520);

    // All or selection can change the list type, and with it the templates on offer and the active
    // sort preset, so both are looked up again. Reacting only to the button switched on gives one
    // refill per switch.
    const auto refresh = [this](bool on) {
        if (!on || mLoading)
            return;
        FillTemplateChoices();
        UpdateSortCaptions();
        UpdateControls();
    };
    for (QRadioButton* button : {rbAll, rbSelection, rbCustomTemplate, rbThumbnailTemplate})
        connect(button, &QRadioButton::toggled, this, refresh);
    // This one lacks the filter on the button's new state and so runs twice for a radio switch. It
    // must also react to a check box being switched off, and it merely recomputes the enabled
    // states.
    const auto update = [this] {
        if (!mLoading)
            UpdateControls();
    };
    for (QRadioButton* button : {rbSelectFromList, rbCustomize, cbPagedList, cbLongList, cbAlphabeticalList,
                                 rbSortCustom, rbSortMainScreen})
        connect(button, &QRadioButton::toggled, this, update);
    for (QCheckBox* box : {ckCreateDetails, ckCopyImages, ckListIncludeCoverThumbnail})
        connect(box, &QCheckBox::toggled, this, update);
    // activated comes only from the user, not from setCurrentIndex. Refilling the combo therefore
    // leaves the remembered template and look names alone.
    connect(cbIndex, &QComboBox::activated, this, [this](int index) {
        // The item data is the template's position in the template list, not the row in the combo,
        // since a template with several looks takes up several rows.
        const int entry = cbIndex->itemData(index).toInt();
        const auto& templates = TemplateList().Templates();
        if (entry >= 0 && entry < int(templates.size())) {
            const TTemplate& chosen = *templates[std::size_t(entry)];
            mIndexTemplateName = chosen.mXMLFilename;
            // A template's looks are its consecutive entries, in order.
            const int look = index - cbIndex->findData(entry);
            // If rows 4 to 6 belong to one template, picking row 5 gives 5 - 4 = 1, its second
            // style sheet. A template without style sheets has no entry at position 0, so the look
            // name is emptied and no look from an earlier template lingers.
            mIndexCSSName = look >= 0 && look < int(chosen.mStyleSheetList.size())
                                ? chosen.mStyleSheetList[std::size_t(look)]->mFilename
                                : QString();
        }
        UpdateControls();
    });
    connect(btBrowse, &QPushButton::clicked, this, [this] {
        // The helper works on a copy of the text, and the edit changes only when a folder was
        // really chosen.
        QString folder = edFolderName->text();
        if (BrowseForFolder(QStringLiteral("Select folder for exported files"), QString(), folder, this,
                            edFolderName->text()))
            edFolderName->setText(folder);
    });
    connect(btPickBGColor, &QPushButton::clicked, this, [this] { PickColor(mBGColor, btPickBGColor); });
    connect(btPickFontColor, &QPushButton::clicked, this, [this] { PickColor(mFontColor, btPickFontColor); });
    connect(btPickThumbBGColor, &QPushButton::clicked, this, [this] { PickColor(mThumbBGColor, btPickThumbBGColor); });
    // A sort preset changes just a caption here; the items are not sorted until Export. Columns
    // likewise take effect when the custom template is generated.
    connect(btSortFields, &QPushButton::clicked, this,
            [this] { PopupPresetMenu(this, GetListType(), ftExportXSLSort, [this] { UpdateSortCaptions(); }); });
    connect(btFields, &QPushButton::clicked, this,
            [this] { PopupPresetMenu(this, GetListType(), ftExportXSLColumns, [this] { UpdateControls(); }); });
    connect(btSaveToList, &QPushButton::clicked, this, [this] { btSaveToListClick(); });
    connect(btOK, &QPushButton::clicked, this, [this] { Export(); });
}

TfmExportXSL::~TfmExportXSL() = default;

bool TfmExportXSL::OpenForm(const TExportSource& source, int defaultAZSortFieldID, QWidget* owner)
{
    TfmExportXSL form(source, defaultAZSortFieldID, owner);
    return form.exec() == QDialog::Accepted;
}

// The template list is shared, so it is initialised only while empty. That has to happen before
// LoadSettings, which looks the stored template up by name. FillTemplateChoices in turn needs the
// loaded names and the restored item choice, and it runs after mLoading is cleared as one
// deliberate refresh in place of many.
void TfmExportXSL::FirstShow()
{
    if (TemplateList().Templates().empty())
        TemplateList().Init(AppName(), GetTemplatesFolder(), Prefs ? Prefs->UserTemplatesFolder() : QString());
    UpdateSelectionCaptions();
    mLoading = true;
    LoadSettings();
    mLoading = false;
    FillTemplateChoices();
    ShowItemsTitle();
    UpdateSortCaptions();
    UpdateControls();
}

// The colour's #rrggbb name serves both as the button's text and as its style sheet value, so the
// two agree.
void TfmExportXSL::ShowColor(QPushButton* button, const QColor& color)
{
    button->setText(color.name());
    button->setStyleSheet(QStringLiteral("background-color: %1").arg(color.name()));
}

// The colour is passed by reference, so the member behind the button changes directly. A cancelled
// colour dialog returns an invalid colour, and both member and button stay as they were.
void TfmExportXSL::PickColor(QColor& color, QPushButton* button)
{
    const QColor chosen = QColorDialog::getColor(color, this);
    if (chosen.isValid()) {
        color = chosen;
        ShowColor(button, color);
    }
}

void TfmExportXSL::LoadSettings()
{
    RestorePlacement(this);
    const QString documents = GetDocumentsProductFolder();
    // The default is joined without a separator, so it relies on the documents folder ending in
    // one.
    edFolderName->setText(ReadString(kSection, QStringLiteral("Export Folder"), documents + QStringLiteral("Export")));
    mIndexTemplateName = ReadString(kSection, QStringLiteral("Index Template2"), QStringLiteral("exportindex_item_standard.cti"));
    // A template that is listed but whose file is gone is forgotten, and the combo then starts
    // without a choice. A name the list does not know is kept here; FillTemplateChoices shows no
    // entry for it.
    if (TTemplate* stored = TemplateList().getTemplateByName(mIndexTemplateName); stored && !QFileInfo::exists(stored->FileName()))
        mIndexTemplateName.clear();
    mIndexCSSName = ReadString(kSection, QStringLiteral("Index CSS Name"), QString());
    (ReadBool(kSection, QStringLiteral("UseListTemplate"), false) ? rbSelectFromList : rbCustomize)->setChecked(true);
    (ReadBool(kSection, QStringLiteral("UseCustomTemplate"), false) ? rbCustomTemplate : rbThumbnailTemplate)->setChecked(true);
    ckListIncludeCoverThumbnail->setChecked(ReadBool(kSection, QStringLiteral("Create Thumbnails"), false));
    edThumbnailSize->setValue(ReadInteger(kSection, QStringLiteral("Thumbnail Size"), 200));
    edMaxImageWidth->setValue(ReadInteger(kSection, QStringLiteral("Max Image Width"), 400));
    edMaxImageHeight->setValue(ReadInteger(kSection, QStringLiteral("Max Image Height"), 300));
    // One choice is stored as three flags, so several or none may be set. The alphabetical flag
    // wins over the others, then paged, then the long list. With no flag stored, as on a first
    // run, the fallback is the alphabetical list too.
    const bool alphabetical = ReadBool(kSection, QStringLiteral("AlphabeticalList"), false);
    const bool longList = ReadBool(kSection, QStringLiteral("LongList"), false);
    const bool paged = ReadBool(kSection, QStringLiteral("PagedList"), false);
    (paged ? cbPagedList : longList ? cbLongList : cbAlphabeticalList)->setChecked(true);
    if (alphabetical)
        cbAlphabeticalList->setChecked(true);
    edItemsPerPage->setValue(ReadInteger(kSection, QStringLiteral("Items Per Index Page"), 12));
    edColsInIndexTable->setValue(ReadInteger(kSection, QStringLiteral("Cols In Index Table"), 3));
    ckThumbShowCaption->setChecked(ReadBool(kSection, QStringLiteral("Thumb Show Caption"), true));
    ckCreateDetails->setChecked(ReadBool(kSection, QStringLiteral("Create Details"), true));
    // The image copying choice lives under the key "Absolute Hyperlinks". SaveSettings uses the
    // same key, and changing it in one place would lose the stored choice.
    ckCopyImages->setChecked(ReadBool(kSection, QStringLiteral("Absolute Hyperlinks"), true));
    ckShowIndexpage->setChecked(ReadBool(kSection, QStringLiteral("Show Indexpage"), true));
    ckOverwriteExistingFiles->setChecked(ReadBool(kSection, QStringLiteral("Overwrite Existing Files"), true));
    edIndexFilename->setText(ReadString(kSection, QStringLiteral("Index Filename"), QStringLiteral("index.html")));
    mBGColor = ColorFromWindowsValue(ReadInteger(kSection, QStringLiteral("BGColor"), 8939012));
    mThumbBGColor = ColorFromWindowsValue(ReadInteger(kSection, QStringLiteral("ThumbBGColor"), 7829367));
    mFontColor = ColorFromWindowsValue(ReadInteger(kSection, QStringLiteral("FontColor"), 16777215));
    // The colour buttons do not follow the colour members by themselves, so they are painted after
    // loading.
    ShowColor(btPickBGColor, mBGColor);
    ShowColor(btPickThumbBGColor, mThumbBGColor);
    ShowColor(btPickFontColor, mFontColor);
    (ReadBool(kSection, QStringLiteral("Use Custom Sort Order"), false) ? rbSortCustom : rbSortMainScreen)->setChecked(true);
    LoadSelectionType(kSection);
    cbFont->setCurrentFont(QFont(ReadString(kSection, QStringLiteral("Font Name"), QStringLiteral("Arial"))));
    seFontsize->setValue(ReadInteger(kSection, QStringLiteral("Font Size"), 8));
    ckIncludeDate->setChecked(ReadBool(kSection, QStringLiteral("Include Report Date"), true));
    ckRowshading->setChecked(ReadBool(kSection, QStringLiteral("Row shading"), true));
    (ReadInteger(kSection, QStringLiteral("Navigation Links"), 1) == 0 ? rbNavAlphabetical : rbNavPageNumbers)->setChecked(true);
    // The default title is built from the collection's item name: "Comic" gives "Comic List", and
    // without a collection it reads "Item List". It applies only while no title is stored.
    const QString singular = mSource.root ? mSource.root->GetMainItemName() : QStringLiteral("Item");
    edReportTitle->setText(ReadString(kSection, QStringLiteral("Report Title"), QStringLiteral("%1 List").arg(singular)));
}

// Has to stay in step with LoadSettings, including the packed colour form and the 0 and 1 of the
// navigation links. The details template is not written here, because the template list holds that
// choice.
void TfmExportXSL::SaveSettings()
{
    SavePlacement(this);
    WriteString(kSection, QStringLiteral("Export Folder"), edFolderName->text());
    // The remembered name is saved, not the combo's current entry. A template that is not on offer
    // for the current list type is therefore still remembered when the dialog closes.
    WriteString(kSection, QStringLiteral("Index Template2"), mIndexTemplateName);
    WriteString(kSection, QStringLiteral("Index CSS Name"), mIndexCSSName);
    WriteBool(kSection, QStringLiteral("UseListTemplate"), rbSelectFromList->isChecked());
    WriteBool(kSection, QStringLiteral("UseCustomTemplate"), rbCustomTemplate->isChecked());
    WriteBool(kSection, QStringLiteral("Create Thumbnails"), ckListIncludeCoverThumbnail->isChecked());
    WriteInteger(kSection, QStringLiteral("Thumbnail Size"), edThumbnailSize->value());
    WriteInteger(kSection, QStringLiteral("Max Image Width"), edMaxImageWidth->value());
    WriteInteger(kSection, QStringLiteral("Max Image Height"), edMaxImageHeight->value());
    // At most one of the three flags is written as true, since the radio buttons exclude each
    // other, and LoadSettings then restores exactly that button.
    WriteBool(kSection, QStringLiteral("AlphabeticalList"), cbAlphabeticalList->isChecked());
    WriteBool(kSection, QStringLiteral("LongList"), cbLongList->isChecked());
    WriteBool(kSection, QStringLiteral("PagedList"), cbPagedList->isChecked());
    WriteInteger(kSection, QStringLiteral("Items Per Index Page"), edItemsPerPage->value());
    WriteInteger(kSection, QStringLiteral("Cols In Index Table"), edColsInIndexTable->value());
    WriteBool(kSection, QStringLiteral("Thumb Show Caption"), ckThumbShowCaption->isChecked());
    WriteBool(kSection, QStringLiteral("Create Details"), ckCreateDetails->isChecked());
    WriteBool(kSection, QStringLiteral("Absolute Hyperlinks"), ckCopyImages->isChecked());
    WriteBool(kSection, QStringLiteral("Show Indexpage"), ckShowIndexpage->isChecked());
    WriteBool(kSection, QStringLiteral("Overwrite Existing Files"), ckOverwriteExistingFiles->isChecked());
    WriteString(kSection, QStringLiteral("Index Filename"), edIndexFilename->text());
    WriteInteger(kSection, QStringLiteral("BGColor"), WindowsValueFromColor(mBGColor));
    WriteInteger(kSection, QStringLiteral("ThumbBGColor"), WindowsValueFromColor(mThumbBGColor));
    WriteInteger(kSection, QStringLiteral("FontColor"), WindowsValueFromColor(mFontColor));
    WriteBool(kSection, QStringLiteral("Use Custom Sort Order"), rbSortCustom->isChecked());
    SaveSelectionType(kSection);
    WriteString(kSection, QStringLiteral("Font Name"), cbFont->currentFont().family());
    WriteInteger(kSection, QStringLiteral("Font Size"), seFontsize->value());
    WriteBool(kSection, QStringLiteral("Include Report Date"), ckIncludeDate->isChecked());
    WriteBool(kSection, QStringLiteral("Row shading"), ckRowshading->isChecked());
    WriteInteger(kSection, QStringLiteral("Navigation Links"), rbNavAlphabetical->isChecked() ? 0 : 1);
    WriteString(kSection, QStringLiteral("Report Title"), edReportTitle->text());
}

TDataFieldRefList* TfmExportXSL::GetColumnFields() const
{
    return ActivePreset(GetListType(), ftExportXSLColumns);
}

TDataFieldRefList* TfmExportXSL::GetSortFields() const
{
    return ActivePreset(GetListType(), ftExportXSLSort);
}

// Chooses between the main window's order and the export's own preset. Either may be nil, which
// Export takes as no further sort fields.
TDataFieldRefList* TfmExportXSL::GetSortFieldList() const
{
    return rbSortMainScreen->isChecked() ? GetMainScreenSortFields() : GetSortFields();
}

// The thumbnail layout yields "exportthumbindex_template.xsl" in the program folder, the list
// layout "exportindex_template.xsl". UpdateControls tests this file for existence and
// GenerateCustomTemplate uses it as the source, so both must ask here.
QString TfmExportXSL::GetCustomTemplateSource() const
{
    return GetExeFolder() + (rbThumbnailTemplate->isChecked() ? QStringLiteral("exportthumbindex")
                                                              : QStringLiteral("exportindex")) +
           QStringLiteral("_template.xsl");
}

// For a listed template the combo's item data is looked up in the template list, with a range
// check in case the position no longer fits. Nil means nothing is chosen. In customize mode the
// template list is asked for the custom template instead, so Export generates it before calling
// this.
TTemplate* TfmExportXSL::GetIndexTemplate() const
{
    TTemplateList& list = TemplateList();
    if (rbSelectFromList->isChecked()) {
        const int index = cbIndex->currentIndex();
        if (index < 0)
            return nullptr;
        const int entry = cbIndex->itemData(index).toInt();
        return entry >= 0 && entry < int(list.Templates().size()) ? list.Templates()[std::size_t(entry)].get() : nullptr;
    }
    return list.getCustomTemplate(GetCustomTemplateSource(), GetListType(), kTemplateTypeExportIndex);
}

// The template list remembers the details template and its look, so a choice made here is visible
// to other users of that list.
TTemplate* TfmExportXSL::GetDetailsTemplate() const
{
    return TemplateList().ExportDetailsTemplate();
}

// Empty without a details template or when that template has no style sheets, even if the list
// still holds a look's name. Export then sets no details style sheet.
QString TfmExportXSL::GetDetailsCSSFileName() const
{
    const TTemplate* details = GetDetailsTemplate();
    return details && !details->mStyleSheetList.empty() ? TemplateList().ExportDetailsCSSFileName() : QString();
}

// The look is named only where there is a choice of looks: a template "Modern" with two of them
// reads "Modern - Dark", with a single one just "Modern".
QString TfmExportXSL::GetDetailsTemplateCaption() const
{
    const TTemplate* details = GetDetailsTemplate();
    if (!details)
        return QString();
    QString caption = details->mDescription;
    if (details->mStyleSheetList.size() > 1)
        if (const TStyleSheetItem* look = TemplateList().ExportDetailsCSS())
            caption += QStringLiteral(" - ") + look->mDescription;
    return caption;
}

// Rebuilds the menu for the current list type and then the button's caption. The callback runs
// this method again after a pick, so the menu and caption reflect the new template; UpdateControls
// follows because another details template may support images or not.
void TfmExportXSL::FillDetailsMenu()
{
    TTemplateList& list = TemplateList();
    FillTemplateMenu(mDetailsMenu.get(), list, {AppName(), kTemplateTypeExportDetails, GetListType(), QString()},
                     list.ExportDetailsTemplate(), list.ExportDetailsCSS(), [this](int tag) {
                         // The tag packs the template and its look into one number: 3002 means
                         // template 3 and look 2. This leaves room for looks 0 to 999.
                         TemplateList().SwitchExportDetailsTemplate(tag / 1000, tag % 1000);
                         FillDetailsMenu();
                         UpdateControls();
                     });
    const QString caption = GetDetailsTemplateCaption();
    miDetailsTemplate->setText(caption);
    ShowDetailsTemplateCaption(caption);
}

// Refills the combo for the current list type and puts the remembered template back. It has to run
// after anything that changes the list type, the remembered names or the template list itself,
// since the rows carry positions in that list.
void TfmExportXSL::FillTemplateChoices()
{
    TTemplateList& list = TemplateList();
    const QString customName = list.getCustomTemplateFilename(GetListType(), kTemplateTypeExportIndex);
    FillTemplateCombo(cbIndex, list, {AppName(), kTemplateTypeExportIndex, GetListType(), customName},
                      mIndexTemplateName, mIndexCSSName);
    TTemplate* stored = mIndexTemplateName.isEmpty() ? nullptr : list.getTemplateByName(mIndexTemplateName);
    // Without a stored template the combo is left with no choice, rather than on whatever row
    // filling it selected. In list mode UpdateControls then disables the export button.
    if (!stored) {
        cbIndex->setCurrentIndex(-1);
    } else if (cbIndex->currentIndex() < 0 || cbIndex->currentData().toInt() != list.IndexOf(stored)) {
        // No look of the stored template matches the details look: its first entry.
        cbIndex->setCurrentIndex(cbIndex->findData(list.IndexOf(stored)));
    }
    // The details menu depends on the list type as well. UpdateControls is called explicitly
    // because changing the combo from code does not raise activated.
    FillDetailsMenu();
    UpdateControls();
}

void TfmExportXSL::UpdateSortCaptions()
{
    ShowSortCaptions(laSortMainScreen, GetMainScreenSortFields(), laSortCustom, GetSortFields());
}

// Derives the enabled states from the current choices, without generating anything or writing
// settings. It may therefore run as often as needed and in any order with other refreshes, once
// the template list is filled.
void TfmExportXSL::UpdateControls()
{
    // The custom template is only generated on export: here it is enough
    // that its source exists.
    const bool indexExists = rbSelectFromList->isChecked() ? cbIndex->currentIndex() >= 0
                                                           : QFileInfo::exists(GetCustomTemplateSource());
    // Nil in customize mode, where the image options then depend on the details template alone.
    const TTemplate* indexTemplate = rbSelectFromList->isChecked() ? GetIndexTemplate() : nullptr;
    const TTemplate* details = GetDetailsTemplate();
    // With detail pages wanted, both templates must be there; otherwise the index is enough. An
    // index without a details template thus disables the button until "Create Detail Pages" is
    // unchecked.
    btOK->setEnabled(ckCreateDetails->isChecked() ? indexExists && details : indexExists);
    const bool images = (indexTemplate && indexTemplate->mSupportsImages) || (details && details->mSupportsImages);
    // A disabled check box keeps its check mark, so turning to a template with images brings the
    // user's choice back. Code reading the box has to test isEnabled too, as Export does.
    ckCopyImages->setEnabled(images);
    edMaxImageWidth->setEnabled(images && ckCopyImages->isChecked());
    edMaxImageHeight->setEnabled(images && ckCopyImages->isChecked());
    edItemsPerPage->setEnabled(cbPagedList->isChecked());
    rgNavLinks->setEnabled(cbPagedList->isChecked());
    btSortFields->setEnabled(rbSortCustom->isChecked());
    cbIndex->setEnabled(rbSelectFromList->isChecked());
    const bool customize = rbCustomize->isChecked();
    gbStylesheets->setEnabled(customize);
    // The numbers are the order in which the constructor added the pages.
    pcLayouts->setCurrentIndex(rbThumbnailTemplate->isChecked() ? 1 : 0);
}

// Works on the settings held by the shared template list. With saveToList the result goes to the
// file name kept in those settings, otherwise to the custom template's own file for this list
// type. Returns whether the template was made.
bool TfmExportXSL::GenerateCustomTemplate(bool saveToList)
{
    TTemplateList& list = TemplateList();
    // The settings for this list type are loaded first and the dialog's values laid over them.
    // Loading later would put the values set below at risk.
    list.LoadGenerateSettings(GetListType(), kTemplateTypeExportIndex);
    TColumnFieldRefList& columns = list.GenerateFieldList();
    // An active column preset replaces the loaded columns, each with a width of 100. Without a
    // preset the loaded columns stay. Only the fields are taken from the preset, which itself is
    // left unchanged.
    if (TDataFieldRefList* chosen = GetColumnFields()) {
        columns.ClearAndFree();
        for (int i = 0; i < chosen->Count(); ++i)
            if (TDataFieldRef* entry = chosen->getItem(i))
                columns.AddColumn(entry->Field(), 100);
    }
    TTemplateGenerateSettings& settings = list.mGenerate;
    settings.reportTitle = edReportTitle->text();
    settings.fontName = cbFont->currentFont().family();
    settings.includeDate = ckIncludeDate->isChecked();
    settings.incThumbnails = ckListIncludeCoverThumbnail->isChecked();
    settings.rowShading = ckRowshading->isChecked();
    settings.fontSize = seFontsize->value();
    settings.tableCols = edColsInIndexTable->value();
    settings.bgColor = mBGColor.name();
    settings.fontColor = mFontColor.name();
    settings.thumbBGColor = mThumbBGColor.name();
    // Counts what the export would cover: with 8 selected items out of 500 shown, the selection
    // gives 8 and all items give 500. A checked but disabled selection button does not count as a
    // selection, and without a collection the count is 0.
    settings.itemCount = rbSelection->isChecked() && rbSelection->isEnabled() && mSource.selection
                             ? mSource.selection->Count()
                             : (mSource.root ? mSource.root->FilteredItemList().Count() : 0);
    settings.thumbShowCaption = ckThumbShowCaption->isChecked();
    QString output = saveToList ? settings.filename : list.getCustomTemplateFilename(GetListType(), kTemplateTypeExportIndex);
    // A template made just for this export must not carry the description of a saved one, so the
    // text is taken out during generation. It is put back afterwards whether or not generation
    // succeeded, because the settings outlive this call.
    const QString description = settings.description;
    if (!saveToList)
        settings.description.clear();
    QString error;
    const bool made = list.DoGenerateTemplate(GetListType(), kTemplateTypeExportIndex, saveToList,
                                              GetCustomTemplateSource(), output, error);
    settings.description = description;
    // A failure without an error text stays silent here and shows only in the return value.
    if (!made && !error.isEmpty())
        ShowInfoMessage(error);
    return made;
}

// Cancelling the name dialog leaves everything as it is. After saving, the template list is read
// again so the new template is in it, and the combo is refilled because its rows hold positions in
// the old list. Setting the remembered name first makes the refill select the new template.
void TfmExportXSL::btSaveToListClick()
{
    QString newName;
    if (!TfmCreateXSLTemplate::OpenForm(GetListType(), kTemplateTypeExportIndex, newName, this))
        return;
    GenerateCustomTemplate(true);
    TemplateList().Init(AppName(), GetTemplatesFolder(), Prefs ? Prefs->UserTemplatesFolder() : QString());
    if (!newName.isEmpty())
        mIndexTemplateName = newName;
    FillTemplateChoices();
}

// Checks and questions come first, so an empty folder name or a refused folder ends the call with
// the dialog still open and no template generated.
void TfmExportXSL::Export()
{
    const QString folder = edFolderName->text();
    if (folder.isEmpty())
        return;
    if (!QFileInfo(folder).isDir()) {
        if (AskYesNo(FormatMessageTemplate(
                QStringLiteral("Destination folder %s does not exist. Do you want to create it?"),
                {QDir::toNativeSeparators(folder)})) != mrYes)
            return;
        // mkpath also creates missing parent folders.
        QDir().mkpath(folder);
    }
    // Must come before GetIndexTemplate, which in customize mode asks the template list for the
    // custom template. Generating on every export picks up the latest layout values.
    if (rbCustomize->isChecked())
        GenerateCustomTemplate(false);
    TTemplate* indexTemplate = GetIndexTemplate();
    TTemplate* details = GetDetailsTemplate();
    if (!indexTemplate || !mSource.root)
        return;
    FillItemList(mSource, rbSelection->isChecked(), *mItems);
    // A list supplied by a derived dialog replaces the radio buttons' choice entirely, hence the
    // Clear before it is added.
    if (TDataRefList* custom = GetCustomItemList()) {
        mItems->Clear();
        mItems->AddList(custom);
    }
    // A combined order is built in a local list, so neither the main window's order nor the preset
    // is altered. For the alphabetical index the letter field goes first: items are then sorted by
    // title, say, and the chosen order only decides between equal titles. That keeps items with
    // the same first letter together, as paging by letter needs.
    TSortFieldRefList order(nullptr, nullptr, TListType(GetListType()));
    TDataField* letterField = mSource.root->MetaInfo()->FieldList().getField(mDefaultSortfieldID);
    if (cbAlphabeticalList->isChecked() && letterField)
        order.AddSortField(letterField, 1);
    // Entries are copied field by field with their direction, behind the letter field if there is
    // one. A nil order or one that is not a sort list adds nothing; if the combined order stays
    // empty, the items keep the order they were filled in.
    if (TDataFieldRefList* chosen = GetSortFieldList())
        if (auto* sortList = dynamic_cast<TSortFieldRefList*>(chosen))
            for (int i = 0; i < sortList->Count(); ++i)
                if (TSortField* entry = sortList->getItem(i))
                    order.AddSortField(entry->Field(), entry->SortOrder());
    if (order.Count() > 0)
        mItems->Sort(&order);

    // The process borrows the item list and the sort field by pointer. Both outlast it, as the
    // list belongs to the dialog and the process to this call.
    TExportHtmlProcess process(this, mSource.root);
    process.mList = mItems.get();
    // The leading field of the combined order, or nil for unsorted items. The alphabetical case
    // further down sets it again to the letter field.
    process.mSortField = order.Count() > 0 ? order.getItem(0)->Field() : nullptr;
    process.mIndexTemplateFile = indexTemplate->FileName();
    // The chosen look of a listed template; the one beside a generated template.
    if (rbSelectFromList->isChecked())
        if (const TStyleSheetItem* look = TTemplateList::getCSSByName(indexTemplate, mIndexCSSName))
            process.mIndexCSSFile = indexTemplate->mFolderName + look->mFilename;
    // An empty file name tells of no details template. Its style sheet is joined to the template's
    // folder without a separator, so mFolderName has to end in one.
    process.mDetailsTemplateFile = details ? details->FileName() : QString();
    if (details && !GetDetailsCSSFileName().isEmpty())
        process.mDetailsCSSFile = details->mFolderName + GetDetailsCSSFileName();
    process.mDestinationFolder = folder;
    // The details template may have been missing with detail pages switched off, so the check box
    // alone does not decide.
    process.mCreateDetailPages = ckCreateDetails->isChecked() && details;
    // The enabled test matters because a box disabled for lack of image support can still be
    // checked.
    process.mCopyImages = ckCopyImages->isEnabled() && ckCopyImages->isChecked();
    // A custom template needs thumbnails for the thumbnail layout, or for the list layout with its
    // thumbnail column; a plain list layout needs none. For a listed template its own support flag
    // decides, and the layout controls, which are disabled then, are ignored.
    process.mCreateThumbnails = rbCustomize->isChecked()
                                    ? (ckListIncludeCoverThumbnail->isChecked() || rbThumbnailTemplate->isChecked())
                                    : indexTemplate->mSupportsThumbnails;
    process.mWatermarkText = GetWatermarkText();
    process.mOverwriteExistingFiles = ckOverwriteExistingFiles->isChecked();
    process.mIndexFilename = edIndexFilename->text();
    if (process.mCreateThumbnails) {
        process.mThumbnailSize = edThumbnailSize->value();
        process.mJpegQuality = 80;
    }
    // mMaxImageSize takes the width limit, despite its general name; the height has a member of
    // its own.
    process.mMaxImageSize = edMaxImageWidth->value();
    process.mMaxImageHeight = edMaxImageHeight->value();
    process.mNavLinkType = rbNavAlphabetical->isChecked() ? 0 : 1;
    process.mThumbShowCaption = ckThumbShowCaption->isChecked();
    // The layout values are passed along only for a custom template, so a listed template is not
    // influenced by the disabled layout controls.
    process.mPassCustomizeTemplateParams = !rbSelectFromList->isChecked();
    // Overrides the navigation type and sort field set above, so it has to stay below them. Type 2
    // goes with paging by letter, while 0 and 1 come from the navigation buttons. The long list
    // passes -1 in place of a page size, and the paged list passes the spin box value, for example
    // 12.
    if (cbAlphabeticalList->isChecked()) {
        process.mNavLinkType = 2;
        process.mSortField = letterField;
    } else if (cbLongList->isChecked()) {
        process.mItemsPerIndexPage = -1;
    } else {
        process.mItemsPerIndexPage = edItemsPerPage->value();
    }
    process.mIndexTableNumCols = edColsInIndexTable->value();
    process.mInsertNavigationBlock = indexTemplate->mSupportsNavigation;
    const bool exported = process.DoExport();
    // The index page opens only after a successful export. A slash is added when the folder lacks
    // one, so "C:/Export" and "index.html" give "C:/Export/index.html".
    if (ckShowIndexpage->isChecked() && exported) {
        QString target = folder;
        if (!target.endsWith(QLatin1Char('/')))
            target += QLatin1Char('/');
        OpenDocument(target + edIndexFilename->text());
    }
    accept();
}
