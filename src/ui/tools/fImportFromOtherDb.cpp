/*
 * Merges another collection file into the open root from a modal choice dialog. The constructor
 * relabels the inherited dialog and adds two progress bars, and showing it hooks the root's
 * progress callbacks to them. Both actions end in Merge, which locks the controls, calls
 * MergeFromFile and keeps its result while the callbacks move the bars and pump events. mMerging
 * is shared with done, which refuses to close the window during that time.
 */
#include "ui/tools/fImportFromOtherDb.h"

#include "model/cData.h"
#include "model/cRootItem.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

QString Text(const char* key, const char* english)
{
    return LangText(QString::fromLatin1(key), QString::fromUtf8(english));
}

// The step is capped at the maximum: at 5 of 5 another negative count leaves the bar at 5.
void StepBar(QProgressBar* bar, int count)
{
    if (count < 0)
        bar->setValue(std::min(bar->maximum(), bar->value() + 1));
    else {
        // A total of 0 becomes 1, because a Qt bar with minimum and maximum both 0 shows a busy
        // animation instead of a position.
        bar->setMaximum(std::max(count, 1));
        bar->setValue(0);
    }
    // The merge occupies the UI thread, so the bars repaint through this call. It delivers input
    // and close events too, which is why Merge disables the controls and done checks mMerging.
    QCoreApplication::processEvents();
}

} // namespace

TfmImportFromOtherDb::TfmImportFromOtherDb(QWidget* owner, TRootItem& root, const QString& fileName)
    : TfmCollectionChoice(owner, root, QStringLiteral("fmImportFromOtherDb")), mFilename(fileName)
{
    setWindowTitle(Text("strImportOtherDbCaption", "Import from other database"));
    laChoose->setText(Text("strImportOtherDbChoose", "Choose what to do with this database:"));
    cxPrimaryAction->setText(Text("strImportAsNewCollections", "Import as new collection(s)"));
    cxSecondaryAction->setText(Text("strImportAllTo", "Import all comics to:"));
    pbProcess = new QProgressBar(this);
    pbProcess->setObjectName(QStringLiteral("pbProcess"));
    pbProcessSub = new QProgressBar(this);
    pbProcessSub->setObjectName(QStringLiteral("pbProcessSub"));
    pbProcess->setValue(0);
    pbProcessSub->setValue(0);
    if (auto* layout = qobject_cast<QVBoxLayout*>(this->layout())) {
        // Inserting at count - 1 puts both bars before the layout's last entry, pbProcess first.
        layout->insertWidget(layout->count() - 1, pbProcess);
        layout->insertWidget(layout->count() - 1, pbProcessSub);
    }
    resize(460, 230);
}

TfmImportFromOtherDb::~TfmImportFromOtherDb()
{
    RemoveCallbacks();
}

void TfmImportFromOtherDb::FillCollectionCombo()
{
    cbDatabase->clear();
    TCollectionList& collections = mRoot.CollectionList();
    if (collections.Count() < 1)
        return;
    cxSecondaryAction->setEnabled(true);
    TfmCollectionSelect::FillCollectionCombo();
    cbDatabase->setCurrentIndex(0);
    cbDatabase->setEnabled(cxSecondaryAction->isChecked());
}

void TfmImportFromOtherDb::showEvent(QShowEvent* event)
{
    TfmCollectionChoice::showEvent(event);
    mRoot.SetOnMergeProgress([this](TDataObject* sender, int count) { SetProgress(sender, count); });
    mRoot.SetOnMergeProgressSub([this](TDataObject* sender, int count) { SetProgressSub(sender, count); });
}

void TfmImportFromOtherDb::RemoveCallbacks()
{
    // The callbacks hold a plain pointer to this window, so they must be emptied before it goes.
    // Both done and the destructor come here; a second call changes nothing.
    mRoot.SetOnMergeProgress({});
    mRoot.SetOnMergeProgressSub({});
}

void TfmImportFromOtherDb::done(int result)
{
    // Once the merge runs, the window waits for it: a half-merged file is no state to leave.
    if (mMerging)
        return;
    RemoveCallbacks();
    TfmCollectionChoice::done(result);
}

void TfmImportFromOtherDb::SetProgress(TDataObject*, int count)
{
    StepBar(pbProcess, count);
}

void TfmImportFromOtherDb::SetProgressSub(TDataObject*, int count)
{
    StepBar(pbProcessSub, count);
}

void TfmImportFromOtherDb::DisableControls()
{
    cxPrimaryAction->setEnabled(false);
    cxSecondaryAction->setEnabled(false);
    cbDatabase->setEnabled(false);
    btOK->setEnabled(false);
    btCancel->setEnabled(false);
}

void TfmImportFromOtherDb::Merge(TCollectionObject* collection)
{
    DisableControls();
    mMerging = true;
    mMerged = mRoot.MergeFromFile(mFilename, collection);
    mMerging = false;
}

void TfmImportFromOtherDb::DoPrimaryAction()
{
    Merge(nullptr);
}

void TfmImportFromOtherDb::DoSecondaryAction()
{
    if (TCollectionObject* target = GetSelectedCollection())
        Merge(target);
}

bool TfmImportFromOtherDb::OpenForm(QWidget* owner, TRootItem& root, const QString& fileName)
{
    TfmImportFromOtherDb form(owner, root, fileName);
    return form.exec() == QDialog::Accepted;
}
