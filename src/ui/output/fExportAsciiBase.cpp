/*
 * Builds the text export dialog and runs a single exporter object for both the live preview and
 * the final file. A changed control leads to UpdatePreview, which has ApplySettings copy the
 * controls into the exporter, refill and sort the item list, and then exports a few records into a
 * string list. OK takes the same path through ApplySettings but writes to the file, so preview and
 * file come from the same settings. When the dialog first shows, the stored settings are loaded
 * with previews held back, and the labels, preview and sort button are brought up to date
 * afterwards.
 */
#include "ui/output/fExportAsciiBase.h"

#include "filters/cFieldListManager.h"
#include "model/cFieldRefs.h"
#include "model/cRootItem.h"
#include "output/cExport.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace OutputDialogs;

namespace {
const QString kSection = QStringLiteral("fmExportAscii");
// The encoding is stored as a code page number and not as a button id, so LoadSettings and
// SaveSettings translate between the two. A changed button order means changing both translations
// and the one in ApplySettings, while stored settings stay valid.
constexpr int kUtf8CodePage = 65001;
constexpr int kUtf16CodePage = 1200;
constexpr int kAnsiCodePage = 1252;
constexpr int kPreviewRecords = 25;

// The three tables are indexed by the checked button id, so their order must match the captions
// given to RadioGroup in the constructor. Id 2 of the delimiters is captioned "TAB" and yields a
// tab character. A new button needs an entry at the same position here, or ApplySettings reads
// past the end of the table.
const QString kDelimiters[] = {QStringLiteral(";"), QStringLiteral(","), QStringLiteral("\t"), QStringLiteral(" ")};
const QString kQualifiers[] = {QStringLiteral("\""), QStringLiteral("'"), QString()};
// Id 1 is a backslash followed by the letter n, two visible characters, and not a line feed. Id 2,
// captioned "Do not replace", is a real carriage return and line feed.
const QString kEnters[] = {QStringLiteral(" "), QStringLiteral("\\n"), QStringLiteral("\r\n")};
} // namespace

// The button pointers declared in this class have no initial value, so nothing may use them before
// the constructor has assigned them. That is why the signals are connected at the very end, after
// the item choices and the button row are in place too.
TfmExportAsciiBase::TfmExportAsciiBase(const TExportSource& source, QWidget* owner)
    : TExportToFileDialog(source,
                          FileDialog(true, QStringLiteral("Export to ASCII file"),
                                     QStringLiteral("ASCII Files (*.txt; *.csv)|*.txt;*.csv|All files (*.*)|*.*"),
                                     QStringLiteral("txt")),
                          owner),
      mExport(std::make_unique<TExportAscii>(this)), mItems(std::make_unique<TDataRefList>(nullptr, nullptr))
{
    setObjectName(QStringLiteral("fmExportAscii"));
    setWindowTitle(QStringLiteral("Export to Text"));
    auto* layout = new QVBoxLayout(this);
    AddFileRow(layout);

    auto* choices = new QGridLayout;
    const auto box = [this](const char* name, const char* caption) {
        auto* group = new QGroupBox(QString::fromUtf8(caption), this);
        group->setObjectName(QString::fromLatin1(name));
        return group;
    };
    QGroupBox* qualifierBox = box("rgTextQualifier", "Text Qualifier");
    rgTextQualifier = RadioGroup(qualifierBox, {QStringLiteral("\""), QStringLiteral("'"), QStringLiteral("None")});
    QGroupBox* delimiterBox = box("rgDelimiter", "Delimiter");
    rgDelimiter = RadioGroup(delimiterBox, {QStringLiteral("Semicolon ( ; )"), QStringLiteral("Comma ( , )"),
                                            QStringLiteral("TAB"), QStringLiteral("Space (  )")});
    QGroupBox* enterBox = box("rgEnter", "Replace Line Breaks by");
    rgEnter = RadioGroup(enterBox, {QStringLiteral("Space (  )"), QStringLiteral("\\n"), QStringLiteral("Do not replace")});
    QGroupBox* encodingBox = box("rgEncoding", "Encoding");
    rgEncoding = RadioGroup(encodingBox, {QStringLiteral("Unicode"), QStringLiteral("UTF8"), QStringLiteral("None")});
    choices->addWidget(qualifierBox, 0, 0);
    choices->addWidget(delimiterBox, 0, 1);
    choices->addWidget(enterBox, 0, 2);
    choices->addWidget(encodingBox, 0, 3);

    choices->addWidget(ItemsBox(this, QStringLiteral("Items to export")), 1, 0, 1, 2);

    QGroupBox* sortBox = box("gbSortOrder", "Sort Order");
    auto* sortLayout = new QGridLayout(sortBox);
    // The two sort choices exclude each other because they share sortBox as parent, which is how
    // Qt groups radio buttons by default. Giving one of them another parent would let both be
    // checked.
    rbSortMainScreen = new QRadioButton(QStringLiteral("Use main screen setting"), sortBox);
    rbSortMainScreen->setObjectName(QStringLiteral("rbSortMainScreen"));
    rbSortCustom = new QRadioButton(QStringLiteral("Custom setting for exporting"), sortBox);
    rbSortCustom->setObjectName(QStringLiteral("rbSortCustom"));
    laSortMainScreen = new QLabel(sortBox);
    laSortCustom = new QLabel(sortBox);
    btSortFields = new QPushButton(QStringLiteral("Edit..."), sortBox);
    btSortFields->setObjectName(QStringLiteral("btSortFields"));
    sortLayout->addWidget(rbSortMainScreen, 0, 0);
    sortLayout->addWidget(laSortMainScreen, 1, 0);
    sortLayout->addWidget(rbSortCustom, 2, 0);
    sortLayout->addWidget(laSortCustom, 3, 0);
    sortLayout->addWidget(btSortFields, 2, 1);
    choices->addWidget(sortBox, 1, 2, 1, 2);
    layout->addLayout(choices);

    auto* optionRow = new QHBoxLayout;
    ckIncludeFieldNames = new QCheckBox(QStringLiteral("&Include Field Names on First Row"), this);
    ckIncludeFieldNames->setObjectName(QStringLiteral("ckIncludeFieldNames"));
    optionRow->addWidget(ckIncludeFieldNames);
    ckProtectFormulas = new QCheckBox(QStringLiteral("&Protect Cells From Spreadsheet Formulas"), this);
    ckProtectFormulas->setObjectName(QStringLiteral("ckProtectFormulas"));
    ckProtectFormulas->setToolTip(
        QStringLiteral("Values starting with =, +, - or @ get a leading apostrophe, so a spreadsheet shows them "
                       "as text instead of running them. The import removes the apostrophe again."));
    optionRow->addWidget(ckProtectFormulas);
    optionRow->addStretch();
    btFields = new QPushButton(QStringLiteral("&Fields..."), this);
    btFields->setObjectName(QStringLiteral("btFields"));
    optionRow->addWidget(btFields);
    layout->addLayout(optionRow);

    layout->addWidget(new QLabel(QStringLiteral("Preview (first 25 records)"), this));
    mePreview = new QPlainTextEdit(this);
    mePreview->setObjectName(QStringLiteral("mePreview"));
    mePreview->setReadOnly(true);
    mePreview->setLineWrapMode(QPlainTextEdit::NoWrap);
    mePreview->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    layout->addWidget(mePreview, 1);

    AddButtons(layout, QStringLiteral("Export"), QStringLiteral("Text_export_screen"));
    resize(760, 560);

    // idClicked reports only user clicks, so Check in LoadSettings does not trigger it. The check
    // boxes and radio buttons below use toggled, which also fires when code changes them;
    // mIgnoreEvents exists for those.
    for (QButtonGroup* group : {rgTextQualifier, rgDelimiter, rgEnter, rgEncoding})
        connect(group, &QButtonGroup::idClicked, this, [this] { UpdatePreview(); });
    connect(ckIncludeFieldNames, &QCheckBox::toggled, this, [this] { UpdatePreview(); });
    connect(ckProtectFormulas, &QCheckBox::toggled, this, [this] { UpdatePreview(); });
    // Switching between two radio buttons sends toggled twice, off for the old one and on for the
    // new one. Reacting only to the second gives one preview per switch, at a moment when the new
    // choice is already in force.
    for (QRadioButton* button : {rbAll, rbSelection, rbSortMainScreen, rbSortCustom})
        connect(button, &QRadioButton::toggled, this, [this](bool on) {
            if (!on)
                return;
            UpdateSortControls();
            UpdatePreview();
        });
    connect(btFields, &QPushButton::clicked, this, [this] {
        // The list type is asked for at click time, because it follows the choice between all
        // items and the selection.
        PopupPresetMenu(this, GetListType(), ftExportTextColumns, [this] { UpdatePreview(); });
    });
    connect(btSortFields, &QPushButton::clicked, this, [this] {
        PopupPresetMenu(this, GetListType(), ftExportTextSort, [this] {
            UpdateSortLabels();
            UpdatePreview();
        });
    });
    connect(btOK, &QPushButton::clicked, this, [this] { btOKClick(); });
}

// Defined here because the header only forward declares TExportAscii, and unique_ptr needs the
// complete type to delete it.
TfmExportAsciiBase::~TfmExportAsciiBase() = default;

bool TfmExportAsciiBase::OpenForm(const TExportSource& source, QWidget* owner)
{
    TfmExportAsciiBase form(source, owner);
    return form.exec() == QDialog::Accepted;
}

// The selection choice is enabled or disabled before the settings are loaded, so a stored choice
// meets the current state of the main list. Loading would otherwise run the preview several times
// on half-set controls. The explicit calls afterwards are needed as well, since a control whose
// stored value equals its present state sends no signal.
void TfmExportAsciiBase::FirstShow()
{
    UpdateSelectionCaptions();
    mIgnoreEvents = true;
    LoadSettings();
    mIgnoreEvents = false;
    UpdateSortLabels();
    UpdatePreview();
    ShowItemsTitle();
    UpdateSortControls();
}

void TfmExportAsciiBase::UpdateSortControls()
{
    btSortFields->setEnabled(rbSortCustom->isChecked());
}

void TfmExportAsciiBase::LoadSettings()
{
    RestorePlacement(this);
    edFileName->setText(ReadString(kSection, QStringLiteral("FileName"), QString()));
    Check(rgDelimiter, ReadInteger(kSection, QStringLiteral("Delimiter"), 0));
    Check(rgTextQualifier, ReadInteger(kSection, QStringLiteral("TextQualifier"), 0));
    ckIncludeFieldNames->setChecked(ReadBool(kSection, QStringLiteral("IncludeFieldNames"), false));
    ckProtectFormulas->setChecked(ReadBool(kSection, QStringLiteral("ProtectFormulas"), true));
    (ReadBool(kSection, QStringLiteral("Use Custom Sort Order"), false) ? rbSortCustom : rbSortMainScreen)->setChecked(true);
    Check(rgEnter, ReadInteger(kSection, QStringLiteral("ReplaceEnter"), 0));
    const int codePage = ReadInteger(kSection, QStringLiteral("Encoding"), kUtf16CodePage);
    // Code page 65001 checks id 1 and 1252 checks id 2; 1200 and any unknown number fall back to
    // id 0, Unicode.
    Check(rgEncoding, codePage == kUtf8CodePage ? 1 : codePage == kAnsiCodePage ? 2 : 0);
    LoadSelectionType(kSection);
}

// Mirrors LoadSettings key by key, so a key renamed or added in one has to change in the other.
void TfmExportAsciiBase::SaveSettings()
{
    SavePlacement(this);
    WriteString(kSection, QStringLiteral("FileName"), edFileName->text());
    WriteInteger(kSection, QStringLiteral("Delimiter"), CheckedId(rgDelimiter));
    WriteInteger(kSection, QStringLiteral("TextQualifier"), CheckedId(rgTextQualifier));
    WriteBool(kSection, QStringLiteral("IncludeFieldNames"), ckIncludeFieldNames->isChecked());
    WriteBool(kSection, QStringLiteral("ProtectFormulas"), ckProtectFormulas->isChecked());
    WriteBool(kSection, QStringLiteral("Use Custom Sort Order"), rbSortCustom->isChecked());
    WriteInteger(kSection, QStringLiteral("ReplaceEnter"), CheckedId(rgEnter));
    const int encoding = CheckedId(rgEncoding);
    WriteInteger(kSection, QStringLiteral("Encoding"),
                 encoding == 1 ? kUtf8CodePage : encoding == 2 ? kAnsiCodePage : kUtf16CodePage);
    SaveSelectionType(kSection);
}

TDataFieldRefList* TfmExportAsciiBase::GetSortFields() const
{
    return ActivePreset(GetListType(), ftExportTextSort);
}

TDataFieldRefList* TfmExportAsciiBase::GetColumnFields() const
{
    return ActivePreset(GetListType(), ftExportTextColumns);
}

// The result can be nil when no custom preset is active; ApplySettings then leaves the items in
// the order they were filled in.
TDataFieldRefList* TfmExportAsciiBase::GetActiveSortFields() const
{
    return rbSortMainScreen->isChecked() ? GetMainScreenSortFields() : GetSortFields();
}

void TfmExportAsciiBase::UpdateSortLabels()
{
    ShowSortCaptions(laSortMainScreen, GetMainScreenSortFields(), laSortCustom, GetSortFields());
}

void TfmExportAsciiBase::ApplySettings()
{
    TExportAscii& exporter = *mExport;
    exporter.mDelimiter = kDelimiters[CheckedId(rgDelimiter)];
    exporter.mTextQualifier = kQualifiers[CheckedId(rgTextQualifier)];
    exporter.mEnterReplacement = kEnters[CheckedId(rgEnter)];
    const int encoding = CheckedId(rgEncoding);
    exporter.mEncoding = encoding == 1 ? TExportEncoding::Utf8 : encoding == 2 ? TExportEncoding::Ansi
                                                                               : TExportEncoding::Utf16LE;
    exporter.mFileName = edFileName->text();
    exporter.mIncludeFieldNames = ckIncludeFieldNames->isChecked();
    exporter.mProtectFormulas = ckProtectFormulas->isChecked();
    // The list is refilled on each call, so the sort below works on the dialog's own copy and the
    // main window keeps its order. The cast gives nil for a nil preset and for one that is not a
    // sort list, and both skip the sort.
    FillItemList(mSource, rbSelection->isChecked(), *mItems);
    if (auto* order = dynamic_cast<TSortFieldRefList*>(GetActiveSortFields()); order && order->Count() > 0)
        mItems->Sort(order);
    // The exporter gets a plain pointer; mItems stays the owner and must not be replaced while an
    // export runs.
    exporter.mList = mItems.get();
    exporter.SetColumnFields(GetColumnFields());
}

void TfmExportAsciiBase::UpdatePreview()
{
    if (mIgnoreEvents)
        return;
    ApplySettings();
    // The limit of 25 applies to the records exported. ApplySettings has still copied and sorted
    // the whole choice, so a preview of a large collection costs more than its few lines suggest.
    mExport->DoExport(kPreviewRecords, TExportDestination::edStringList);
    mePreview->setPlainText(mExport->mStringList.join(QLatin1Char('\n')));
}

void TfmExportAsciiBase::btOKClick()
{
    // Completes the file name with the default extension first, because ApplySettings copies the
    // name into the exporter.
    edFileNameExit();
    ApplySettings();
    // 2147483647 is the largest 32-bit int and so means no practical limit. A failed export leaves
    // the dialog open, with the settings as they were, for another try.
    if (mExport->DoExport(2147483647, TExportDestination::edFile))
        accept();
}
