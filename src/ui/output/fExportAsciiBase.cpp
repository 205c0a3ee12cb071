#include "ui/output/fExportAsciiBase.h"

#include "filters/cFieldListManager.h"
#include "model/cFieldRefs.h"
#include "model/cRootItem.h"
#include "output/cExport.h"
#include "ui/common/DialogUtils.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileInfo>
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
constexpr int kUtf8CodePage = 65001;
constexpr int kUtf16CodePage = 1200;
constexpr int kAnsiCodePage = 1252;
constexpr int kPreviewRecords = 25;

const QString kDelimiters[] = {QStringLiteral(";"), QStringLiteral(","), QStringLiteral("\t"), QStringLiteral(" ")};
const QString kQualifiers[] = {QStringLiteral("\""), QStringLiteral("'"), QString()};
const QString kEnters[] = {QStringLiteral(" "), QStringLiteral("\\n"), QStringLiteral("\r\n")};
} // namespace

TfmExportAsciiBase::TfmExportAsciiBase(const TExportSource& source, QWidget* owner)
    : QDialog(owner), mSource(source), mExport(std::make_unique<TExportAscii>(this)),
      mItems(std::make_unique<TDataRefList>(nullptr, nullptr))
{
    setObjectName(QStringLiteral("fmExportAscii"));
    setWindowTitle(QStringLiteral("Export to Text"));
    auto* layout = new QVBoxLayout(this);

    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(new QLabel(QStringLiteral("&File:"), this));
    edFileName = new QLineEdit(this);
    edFileName->setObjectName(QStringLiteral("edFileName"));
    fileRow->addWidget(edFileName, 1);
    btBrowse = new QPushButton(QStringLiteral("..."), this);
    btBrowse->setObjectName(QStringLiteral("btBrowse"));
    fileRow->addWidget(btBrowse);
    layout->addLayout(fileRow);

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

    QGroupBox* itemsBox = box("grSelectionType", "Items to export");
    auto* itemsLayout = new QVBoxLayout(itemsBox);
    rbAll = new QRadioButton(itemsBox);
    rbAll->setObjectName(QStringLiteral("rbAll"));
    rbSelection = new QRadioButton(itemsBox);
    rbSelection->setObjectName(QStringLiteral("rbSelection"));
    itemsLayout->addWidget(rbAll);
    itemsLayout->addWidget(rbSelection);
    choices->addWidget(itemsBox, 1, 0, 1, 2);

    QGroupBox* sortBox = box("gbSortOrder", "Sort Order");
    auto* sortLayout = new QGridLayout(sortBox);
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

    auto* buttons = new QDialogButtonBox(this);
    btOK = buttons->addButton(QStringLiteral("Export"), QDialogButtonBox::AcceptRole);
    btOK->setObjectName(QStringLiteral("btOK"));
    btOK->setDefault(true);
    btCancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    AddHelp(this, buttons, QStringLiteral("Text_export_screen"));
    layout->addWidget(buttons);
    resize(760, 560);

    for (QButtonGroup* group : {rgTextQualifier, rgDelimiter, rgEnter, rgEncoding})
        connect(group, &QButtonGroup::idClicked, this, [this] { UpdatePreview(); });
    connect(ckIncludeFieldNames, &QCheckBox::toggled, this, [this] { UpdatePreview(); });
    for (QRadioButton* button : {rbAll, rbSelection, rbSortMainScreen, rbSortCustom})
        connect(button, &QRadioButton::toggled, this, [this](bool on) {
            if (!on)
                return;
            UpdateSortControls();
            UpdatePreview();
        });
    connect(btBrowse, &QPushButton::clicked, this, [this] { btBrowseClick(); });
    connect(edFileName, &QLineEdit::editingFinished, this, [this] { edFileNameExit(); });
    connect(btFields, &QPushButton::clicked, this, [this] {
        PopupPresetMenu(this, GetListType(), ftExportTextColumns, [this] { UpdatePreview(); });
    });
    connect(btSortFields, &QPushButton::clicked, this, [this] {
        PopupPresetMenu(this, GetListType(), ftExportTextSort, [this] {
            UpdateSortLabels();
            UpdatePreview();
        });
    });
    connect(btOK, &QPushButton::clicked, this, [this] { btOKClick(); });
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TfmExportAsciiBase::~TfmExportAsciiBase() = default;

bool TfmExportAsciiBase::OpenForm(const TExportSource& source, QWidget* owner)
{
    TfmExportAsciiBase form(source, owner);
    return form.exec() == QDialog::Accepted;
}

void TfmExportAsciiBase::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (mShown)
        return;
    mShown = true;
    UpdateSelectionCaptions();
    mIgnoreEvents = true;
    LoadSettings();
    mIgnoreEvents = false;
    UpdateSortLabels();
    UpdatePreview();
    const QString plural = mSource.root ? mSource.root->GetMainItemPlural() : QStringLiteral("Items");
    if (auto* group = findChild<QGroupBox*>(QStringLiteral("grSelectionType")))
        group->setTitle(QStringLiteral("%1 to export").arg(plural));
    UpdateSortControls();
}

void TfmExportAsciiBase::done(int result)
{
    SaveSettings();
    QDialog::done(result);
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
    (ReadBool(kSection, QStringLiteral("Use Custom Sort Order"), false) ? rbSortCustom : rbSortMainScreen)->setChecked(true);
    Check(rgEnter, ReadInteger(kSection, QStringLiteral("ReplaceEnter"), 0));
    const int codePage = ReadInteger(kSection, QStringLiteral("Encoding"), kUtf16CodePage);
    Check(rgEncoding, codePage == kUtf8CodePage ? 1 : codePage == kAnsiCodePage ? 2 : 0);
    (ReadInteger(kSection, QStringLiteral("Selection Type"), 0) == 1 ? rbSelection : rbAll)->setChecked(true);
    FixSelectionChoice(mSource, rbAll, rbSelection);
}

void TfmExportAsciiBase::SaveSettings()
{
    SavePlacement(this);
    WriteString(kSection, QStringLiteral("FileName"), edFileName->text());
    WriteInteger(kSection, QStringLiteral("Delimiter"), CheckedId(rgDelimiter));
    WriteInteger(kSection, QStringLiteral("TextQualifier"), CheckedId(rgTextQualifier));
    WriteBool(kSection, QStringLiteral("IncludeFieldNames"), ckIncludeFieldNames->isChecked());
    WriteBool(kSection, QStringLiteral("Use Custom Sort Order"), rbSortCustom->isChecked());
    WriteInteger(kSection, QStringLiteral("ReplaceEnter"), CheckedId(rgEnter));
    const int encoding = CheckedId(rgEncoding);
    WriteInteger(kSection, QStringLiteral("Encoding"),
                 encoding == 1 ? kUtf8CodePage : encoding == 2 ? kAnsiCodePage : kUtf16CodePage);
    WriteInteger(kSection, QStringLiteral("Selection Type"), rbSelection->isChecked() ? 1 : 0);
}

void TfmExportAsciiBase::UpdateSelectionCaptions()
{
    OutputDialogs::UpdateSelectionCaptions(mSource, rbAll, rbSelection);
}

int TfmExportAsciiBase::GetListType() const
{
    return rbSelection->isChecked() ? mSource.selListType : 2;
}

TDataFieldRefList* TfmExportAsciiBase::GetSortFields() const
{
    return ActivePreset(GetListType(), ftExportTextSort);
}

TDataFieldRefList* TfmExportAsciiBase::GetColumnFields() const
{
    return ActivePreset(GetListType(), ftExportTextColumns);
}

TDataFieldRefList* TfmExportAsciiBase::GetActiveSortFields() const
{
    if (rbSortMainScreen->isChecked())
        return mSource.mainSort ? mSource.mainSort(GetListType()) : nullptr;
    return GetSortFields();
}

void TfmExportAsciiBase::UpdateSortLabels()
{
    laSortMainScreen->setText(SortCaption(mSource.mainSort ? mSource.mainSort(GetListType()) : nullptr));
    TDataFieldRefList* custom = GetSortFields();
    laSortCustom->setText(custom ? SortCaption(custom) : QStringLiteral("<not applicable>"));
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
    FillItemList(mSource, rbSelection->isChecked(), *mItems);
    if (auto* order = dynamic_cast<TSortFieldRefList*>(GetActiveSortFields()); order && order->Count() > 0)
        mItems->Sort(order);
    exporter.mList = mItems.get();
    exporter.SetColumnFields(GetColumnFields());
}

void TfmExportAsciiBase::UpdatePreview()
{
    if (mIgnoreEvents)
        return;
    ApplySettings();
    mExport->DoExport(kPreviewRecords, TExportDestination::edStringList);
    mePreview->setPlainText(mExport->mStringList.join(QLatin1Char('\n')));
}

void TfmExportAsciiBase::btBrowseClick()
{
    TFileDialogData dialog;
    dialog.mSave = true;
    dialog.mTitle = QStringLiteral("Export to ASCII file");
    dialog.mFilter = QStringLiteral("ASCII Files (*.txt; *.csv)|*.txt;*.csv|All files (*.*)|*.*");
    dialog.mDefaultExt = QStringLiteral("txt");
    if (!edFileName->text().isEmpty())
        dialog.mInitialDir = QFileInfo(edFileName->text()).absolutePath();
    if (ExecuteFileDialog(dialog, this) && !dialog.mFileName.isEmpty())
        edFileName->setText(dialog.mFileName);
}

void TfmExportAsciiBase::edFileNameExit()
{
    const QString name = edFileName->text();
    if (!name.isEmpty() && QFileInfo(name).suffix().isEmpty())
        edFileName->setText(name + QStringLiteral(".txt"));
}

void TfmExportAsciiBase::btOKClick()
{
    edFileNameExit();
    ApplySettings();
    if (mExport->DoExport(2147483647, TExportDestination::edFile))
        accept();
}
