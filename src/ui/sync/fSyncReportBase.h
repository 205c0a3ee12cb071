#pragma once
// What the sync's reports share: a caption over a list of rows the product
// subclass gives the columns of, a status hint, and Help, OK and Cancel;
// the form's placement and column widths kept under the subclass's section.
#include <QDialog>
#include <QStringList>

class QLabel;
class QPushButton;
class QTreeView;
class QVBoxLayout;

class TfmSyncReportBase : public QDialog {
    Q_OBJECT
public:
    ~TfmSyncReportBase() override;

    // The captions of the product's columns.
    virtual QStringList ColumnCaptions() const = 0;
    // The registry section of the form's own settings.
    virtual QString SettingsSection() const = 0;
    // The captions shown (ColumnCaptions as the form was shown).
    const QStringList& Captions() const { return mCaptions; }

    QTreeView* lvChanges = nullptr;
    QLabel* laListCaption = nullptr;
    QLabel* pnStatusHint = nullptr;
    QPushButton* btOk = nullptr;
    QPushButton* btCancel = nullptr;
    QPushButton* btHelp = nullptr;

protected:
    // The caption over the list of rows; the subclass gives the model.
    TfmSyncReportBase(QWidget* owner, const QString& name, const QString& title, const QString& listCaption);
    QVBoxLayout* MainLayout() const { return mLayout; }
    // The status hint and the button row: an optional leading button (its
    // caption and name), Help, then OK with its caption and Cancel.
    QPushButton* AddFooter(const QString& okCaption, const QString& leadingCaption = {},
                           const QString& leadingName = {});
    // Runs once, when the form first shows, with the captions known.
    virtual void FirstShow() = 0;
    void showEvent(QShowEvent* event) override;
    void done(int result) override;
    virtual void LoadSettings();
    virtual void SaveSettings();

    bool mIgnoreEvents = false;
    QStringList mCaptions;

private:
    QVBoxLayout* mLayout = nullptr;
    bool mShown = false;
};
