/*
 * Lets the user choose an XML file and, optionally, an image folder, then runs TImportXML on the
 * given root item. OpenForm drives it: the first show loads the stored choices, the edits and
 * radio buttons feed UpdateControls, and the Import click runs the import and closes the dialog.
 * Items the import replaced travel from TImportXML to mReplaced and from there to OpenForm's
 * caller. Every close passes through done, which stores the choices whether or not an import ran.
 */
#include "ui/output/fImportFromXML.h"

#include "model/cData.h"
#include "output/cImportXml.h"
#include "services/cVellorPrefs.h"
#include "ui/common/DialogUtils.h"
#include "ui/output/cOutputDialogs.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QVBoxLayout>

using namespace OutputDialogs;

namespace {
const QString kSection = QStringLiteral("Import XML");
}

TfmImportFromXML::TfmImportFromXML(TRootItem* root, QWidget* owner) : QDialog(owner), mRoot(root)
{
    setObjectName(QStringLiteral("fmImportFromXML"));
    setWindowTitle(QStringLiteral("Import From XML"));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    auto* fileLabel = new QLabel(QStringLiteral("&XML file:"), this);
    grid->addWidget(fileLabel, 0, 0);
    edExportFile = new QLineEdit(this);
    // The buddy makes the label's mnemonic work: Alt+X puts the focus in the file edit.
    fileLabel->setBuddy(edExportFile);
    edExportFile->setObjectName(QStringLiteral("edExportFile"));
    grid->addWidget(edExportFile, 0, 1);
    btBrowseImportFile = new QPushButton(QStringLiteral("..."), this);
    btBrowseImportFile->setObjectName(QStringLiteral("btBrowseImportFile"));
    grid->addWidget(btBrowseImportFile, 0, 2);
    rbDoNotCopyImages = new QRadioButton(QStringLiteral("Do not copy images"), this);
    rbDoNotCopyImages->setObjectName(QStringLiteral("rbDoNotCopyImages"));
    rbCopyImages = new QRadioButton(QStringLiteral("Copy images from folder:"), this);
    rbCopyImages->setObjectName(QStringLiteral("rbCopyImages"));
    grid->addWidget(rbDoNotCopyImages, 1, 0, 1, 3);
    grid->addWidget(rbCopyImages, 2, 0);
    edCoverFolder = new QLineEdit(this);
    edCoverFolder->setObjectName(QStringLiteral("edCoverFolder"));
    grid->addWidget(edCoverFolder, 2, 1);
    btBrowseCoverFolder = new QPushButton(QStringLiteral("..."), this);
    btBrowseCoverFolder->setObjectName(QStringLiteral("btBrowseCoverFolder"));
    grid->addWidget(btBrowseCoverFolder, 2, 2);
    layout->addLayout(grid);
    auto* buttons = new QDialogButtonBox(this);
    btImport = buttons->addButton(QStringLiteral("Import"), QDialogButtonBox::AcceptRole);
    btImport->setObjectName(QStringLiteral("btImport"));
    btImport->setDefault(true);
    btCancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    AddHelp(this, buttons, QStringLiteral("import-xml"));
    layout->addWidget(buttons);
    resize(520, 180);

    connect(rbCopyImages, &QRadioButton::toggled, this, [this] { UpdateControls(); });
    connect(edExportFile, &QLineEdit::textChanged, this, [this] { UpdateControls(); });
    connect(edCoverFolder, &QLineEdit::textChanged, this, [this] { UpdateControls(); });
    connect(btBrowseImportFile, &QPushButton::clicked, this, [this] { btBrowseImportFileClick(); });
    connect(btBrowseCoverFolder, &QPushButton::clicked, this, [this] { btBrowseCoverFolderClick(); });
    // The button box's own accepted signal is not connected here. btImportClick runs the import
    // first and calls accept itself, so the dialog stays open while the import works.
    connect(btImport, &QPushButton::clicked, this, [this] { btImportClick(); });
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Defined here because the unique_ptr members hold types the header only forward-declares; their
// deletion needs the complete types.
TfmImportFromXML::~TfmImportFromXML() = default;

// The form lives on the stack, so mReplaced has to be emptied into the caller's vector before
// returning. With a null replaced the items are freed together with the form.
bool TfmImportFromXML::OpenForm(QWidget* owner, TRootItem* root, std::vector<std::unique_ptr<TDataItem>>* replaced)
{
    TfmImportFromXML form(root, owner);
    const bool ok = form.exec() == QDialog::Accepted;
    if (replaced)
        for (auto& item : form.mReplaced)
            replaced->push_back(std::move(item));
    return ok;
}

// mShown limits loading to the first show. Loading again on a later show would overwrite what the
// user has typed since.
void TfmImportFromXML::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (mShown)
        return;
    mShown = true;
    LoadSettings();
    UpdateControls();
}

// QDialog's accept and reject both end in done, so this one override stores placement and choices
// for Import, Cancel and Escape alike.
void TfmImportFromXML::done(int result)
{
    SaveSettings();
    QDialog::done(result);
}

void TfmImportFromXML::LoadSettings()
{
    RestorePlacement(this);
    // The preferences' image folder is only the default for a folder that was never stored;
    // without Prefs the default is an empty string.
    const QString images = Prefs ? Prefs->CurrentImageFolder() : QString();
    edCoverFolder->setText(ReadString(kSection, QStringLiteral("Copy Images Folder"), images));
    (ReadInteger(kSection, QStringLiteral("Copy Images"), 0) == 0 ? rbDoNotCopyImages : rbCopyImages)->setChecked(true);
}

void TfmImportFromXML::SaveSettings()
{
    SavePlacement(this);
    WriteInteger(kSection, QStringLiteral("Copy Images"), rbDoNotCopyImages->isChecked() ? 0 : 1);
    WriteString(kSection, QStringLiteral("Copy Images Folder"), edCoverFolder->text());
}

void TfmImportFromXML::UpdateControls()
{
    btImport->setEnabled(!edCoverFolder->text().isEmpty() && !edExportFile->text().isEmpty());
    // The folder edit and its browse button follow the copy choice. The text stays in the disabled
    // edit, so switching back to copying brings the folder back.
    edCoverFolder->setEnabled(rbCopyImages->isChecked());
    btBrowseCoverFolder->setEnabled(rbCopyImages->isChecked());
}

void TfmImportFromXML::btBrowseImportFileClick()
{
    TFileDialogData dialog;
    dialog.mTitle = QStringLiteral("Select Import XML File");
    dialog.mFilter = QStringLiteral("XML (*.xml)|*.xml|All Files (*.*)|*.*");
    dialog.mDefaultExt = QStringLiteral("xml");
    const QFileInfo current(edExportFile->text());
    // The text is tested for being empty because an empty QFileInfo path would not name a folder
    // the user chose. With "C:/data/in.xml" the dialog starts in C:/data if that folder exists,
    // otherwise in Documents.
    dialog.mInitialDir = !edExportFile->text().isEmpty() && current.absoluteDir().exists()
                             ? current.absolutePath()
                             : QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Only an existing file is preselected; a folder or a mistyped name leaves the name field
    // empty.
    if (current.isFile())
        dialog.mFileName = current.fileName();
    if (ExecuteFileDialog(dialog, this) && !dialog.mFileName.isEmpty())
        edExportFile->setText(dialog.mFileName);
}

void TfmImportFromXML::btBrowseCoverFolderClick()
{
    // The current folder goes in as the start and the chosen one comes back through the same
    // variable. The edit changes only when BrowseForFolder reports success.
    QString folder = edCoverFolder->text();
    if (BrowseForFolder(QStringLiteral("Select the folder with the cover images"), QString(), folder, this,
                        edCoverFolder->text()))
        edCoverFolder->setText(folder);
}

void TfmImportFromXML::btImportClick()
{
    if (mImport)
        for (auto& item : mImport->mReplaced)
            mReplaced.push_back(std::move(item));
    // Each click builds a new import object, and the last one stays reachable through Process()
    // after the run.
    mImport = std::make_unique<TImportXML>(this, mRoot);
    mImport->mDataFileName = edExportFile->text();
    // mImagesFolder is set only when copying is chosen; otherwise it keeps the value TImportXML
    // gave it.
    if (rbCopyImages->isChecked())
        mImport->mImagesFolder = edCoverFolder->text();
    mImport->DoImport();
    for (auto& item : mImport->mReplaced)
        mReplaced.push_back(std::move(item));
    // Moving the items out leaves null pointers behind. Clearing them keeps a later look at the
    // import's list from finding empty entries.
    mImport->mReplaced.clear();
    accept();
}
