/*
 * Edits the settings of a delimited-text import and shows what they would yield. FirstShow creates
 * a temporary root of the same kind as the real one, picks the preview columns and restores the
 * stored choices. From then on each change runs ApplySettings, which writes the controls into the
 * caller's TImportSettings, reloads the temporary root from the file and fills the list from its
 * items. The real root only serves as a model and receives no items. Closing goes through done,
 * which stores the choices and frees the temporary root.
 */
#include "ui/output/fTextImport.h"

#include "model/cDataFields.h"
#include "model/cFieldRefs.h"
#include "model/cRootItem.h"
#include "services/ImportSettings.h"
#include "ui/output/cOutputDialogs.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace OutputDialogs;

namespace {
const QString kSection = QStringLiteral("fmTextImport");
// The preview caption spells out the same number as text, so both must change together.
constexpr int kPreviewRecords = 25;
// Indexed by the radio button's id, so the order must match the captions given to RadioGroup. The
// stored setting is this index too: 2 selects TAB and gives "\t". Reordering would change the
// meaning of stored values.
const QString kDelimiters[] = {QStringLiteral(";"), QStringLiteral(","), QStringLiteral("\t"), QStringLiteral(" ")};
const QString kQualifiers[] = {QStringLiteral("\""), QStringLiteral("'"), QString()};
} // namespace

TfmTextImport::TfmTextImport(TRootItem* root, TImportSettings& settings, QWidget* owner)
    : TOutputDialog(owner), mRoot(root), mImportSettings(settings)
{
    setObjectName(QStringLiteral("fmTextImport"));
    setWindowTitle(QStringLiteral("Import From Text File"));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(
        FileRow(this, edFilename, QStringLiteral("edFilename"), btBrowseFolder, QStringLiteral("btBrowseFolder")));

    auto* choices = new QHBoxLayout;
    auto* delimiterBox = new QGroupBox(QStringLiteral("Delimiter"), this);
    delimiterBox->setObjectName(QStringLiteral("rgDelimiter"));
    rgDelimiter = RadioGroup(delimiterBox, {QStringLiteral("Semicolon ( ; )"), QStringLiteral("Comma ( , )"),
                                            QStringLiteral("TAB"), QStringLiteral("Space (  )")});
    auto* qualifierBox = new QGroupBox(QStringLiteral("Text Qualifier"), this);
    qualifierBox->setObjectName(QStringLiteral("rgQualifier"));
    rgQualifier = RadioGroup(qualifierBox, {QStringLiteral("\""), QStringLiteral("'"), QStringLiteral("None")});
    auto* formatBox = new QGroupBox(QStringLiteral("Data Format"), this);
    auto* formatLayout = new QVBoxLayout(formatBox);
    laImportFormat = new QLabel(formatBox);
    laImportFormat->setObjectName(QStringLiteral("laImportFormat"));
    // Plain text keeps QLabel from taking characters such as "<" in the format description for
    // markup.
    laImportFormat->setTextFormat(Qt::PlainText);
    formatLayout->addWidget(laImportFormat);
    choices->addWidget(delimiterBox);
    choices->addWidget(qualifierBox);
    choices->addWidget(formatBox, 1);
    layout->addLayout(choices);

    layout->addWidget(new QLabel(QStringLiteral("Preview (first 25 records)"), this));
    laPreviewError = new QLabel(this);
    laPreviewError->setObjectName(QStringLiteral("laPreviewError"));
    laPreviewError->setWordWrap(true);
    laPreviewError->setTextFormat(Qt::PlainText);
    laPreviewError->hide();
    layout->addWidget(laPreviewError);
    lvPreview = new QTreeWidget(this);
    lvPreview->setObjectName(QStringLiteral("lvPreview"));
    lvPreview->setRootIsDecorated(false);
    layout->addWidget(lvPreview, 1);

    AddButtons(layout, QStringLiteral("OK"), QStringLiteral("Importing"));
    resize(720, 480);

    // idClicked comes from clicks, not from setChecked, so setting the buttons in code does not
    // reload the preview.
    connect(rgDelimiter, &QButtonGroup::idClicked, this, [this] { ApplySettings(); });
    connect(rgQualifier, &QButtonGroup::idClicked, this, [this] { ApplySettings(); });
    // editingFinished fires on Enter or when the focus leaves, so the file is read once per
    // finished edit and not at every keystroke.
    connect(edFilename, &QLineEdit::editingFinished, this, [this] { ApplySettings(); });
    connect(btBrowseFolder, &QPushButton::clicked, this, [this] { btBrowseFolderClick(); });
    connect(btOK, &QPushButton::clicked, this, [this] {
        // Applied once more so the caller's settings match the controls at the moment of closing.
        ApplySettings();
        accept();
    });
}

// Defined here because the header only forward-declares TRootItem, which mTmpRoot has to delete.
TfmTextImport::~TfmTextImport() = default;

// The form writes into settings as soon as it is shown and at each change, also when it is
// cancelled afterwards. A caller should use them only when the result is true.
bool TfmTextImport::OpenForm(QWidget* owner, TRootItem* root, TImportSettings& settings)
{
    TfmTextImport form(root, settings, owner);
    return form.exec() == QDialog::Accepted;
}

void TfmTextImport::FirstShow()
{
    if (mRoot) {
        mTmpRoot = mRoot->CreateRootItem();
        if (mTmpRoot && mRoot->MetaInfo())
            if (const std::vector<int>* ids = DefaultColumnFieldIDs(*mRoot->MetaInfo(), TListType(2)))
                for (int id : *ids)
                    if (TDataField* field = mTmpRoot->MetaInfo()->FieldList().getField(id))
                        mColumnFieldList.push_back(field);
    }
    LoadSettings();
    QStringList headers;
    for (TDataField* field : mColumnFieldList)
        headers << field->name();
    lvPreview->setHeaderLabels(headers);
    for (int i = 0; i < int(mColumnFieldList.size()); ++i) {
        const int width = mColumnFieldList[std::size_t(i)]->DefaultColumnWidth();
        // A negative default width stands for none and becomes 100; -1 gives 100, while 60 stays
        // 60.
        lvPreview->setColumnWidth(i, width < 0 ? 100 : width);
    }
    // Runs last because it needs the columns and the restored controls; it fills the preview for
    // the first time.
    ApplySettings();
}

void TfmTextImport::done(int result)
{
    // The preview's items go with the dialog; the settings are kept first.
    SaveSettings();
    lvPreview->clear();
    mTmpRoot.reset();
    QDialog::done(result);
}

void TfmTextImport::LoadSettings()
{
    RestorePlacement(this);
    edFilename->setText(ReadString(kSection, QStringLiteral("FileName"), QString()));
    Check(rgDelimiter, ReadInteger(kSection, QStringLiteral("Delimiter"), 0));
    Check(rgQualifier, ReadInteger(kSection, QStringLiteral("TextQualifier"), 0));
}

void TfmTextImport::SaveSettings()
{
    SavePlacement(this);
    WriteString(kSection, QStringLiteral("FileName"), edFilename->text());
    WriteInteger(kSection, QStringLiteral("Delimiter"), CheckedId(rgDelimiter));
    WriteInteger(kSection, QStringLiteral("TextQualifier"), CheckedId(rgQualifier));
}

void TfmTextImport::ApplySettings()
{
    // The checked ids index the arrays directly, so they have to lie in 0 to 3 for the delimiter
    // and 0 to 2 for the qualifier.
    mImportSettings.mDelimiter = kDelimiters[CheckedId(rgDelimiter)];
    mImportSettings.mQualifier = kQualifiers[CheckedId(rgQualifier)];
    mImportSettings.mFileName = edFilename->text();
    UpdatePreview();
    ShowImportFormat();
}

void TfmTextImport::UpdatePreview()
{
    lvPreview->clear();
    mPreviewError.clear();
    // Without a temporary root there is nothing to load. This also covers an edit that finishes
    // after done has released it.
    if (!mTmpRoot)
        return;
    // Emptied first, since otherwise each change of a setting would add another batch of records
    // to the preview.
    mTmpRoot->ClearAndFree();
    mTmpRoot->LoadFromTextFile(mImportSettings, kPreviewRecords, false, &mPreviewError);
    laPreviewError->setText(mPreviewError);
    laPreviewError->setVisible(!mPreviewError.isEmpty());
    QList<QTreeWidgetItem*> rows;
    for (TDataItem* item : *mTmpRoot->ItemList()) {
        QStringList cells;
        // Cells follow the order of mColumnFieldList, the same order that gave the headers and
        // widths.
        for (TDataField* field : mColumnFieldList)
            cells << item->getValueAsString(field, true);
        rows << new QTreeWidgetItem(cells);
    }
    // The rows are added in one call and belong to the list from here on, so the next clear frees
    // them.
    lvPreview->addTopLevelItems(rows);
}

void TfmTextImport::ShowImportFormat()
{
    laImportFormat->setText(mImportSettings.ImportFormat());
}

void TfmTextImport::btBrowseFolderClick()
{
    BrowseForFile(FileDialog(false, QStringLiteral("Import from text file"),
                             QStringLiteral("Text Files (*.txt; *.csv)|*.txt;*.csv|All files (*.*)|*.*"),
                             QStringLiteral("txt")),
                  edFilename, this);
    // Setting an edit's text in code does not emit editingFinished, so a chosen file has to be
    // applied explicitly.
    ApplySettings();
}
