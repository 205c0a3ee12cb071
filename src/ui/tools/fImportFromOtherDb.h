#pragma once
// Imports another collection file into the open one: as new collections of
// this file, or every item into one chosen collection, with the merge's two
// progress bars (main steps and items). Once the merge starts nothing can be
// cancelled; the window closes when it returns.
#include "ui/tools/fCollection.h"

class QProgressBar;
class TDataObject;

class TfmImportFromOtherDb : public TfmCollectionChoice {
    Q_OBJECT
public:
    TfmImportFromOtherDb(QWidget* owner, TRootItem& root, const QString& fileName);
    ~TfmImportFromOtherDb() override;

    // True on OK (also when the file did not load: the root reported it and
    // changed nothing).
    static bool OpenForm(QWidget* owner, TRootItem& root, const QString& fileName);

    QProgressBar* pbProcess = nullptr;
    QProgressBar* pbProcessSub = nullptr;

    // The root's merge callbacks: a negative count steps the bar by one,
    // another count restarts it with that total.
    void SetProgress(TDataObject* sender, int count);
    void SetProgressSub(TDataObject* sender, int count);
    // Whether the last merge succeeded.
    bool Merged() const { return mMerged; }

protected:
    void FillCollectionCombo() override;
    void DoPrimaryAction() override;
    void DoSecondaryAction() override;
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void DisableControls();
    void Merge(TCollectionObject* collection);
    void RemoveCallbacks();

    QString mFilename;
    bool mMerged = false;
    bool mMerging = false;
};
