#pragma once
// The two windows of the key information update: the options asked before
// every run, and the report of the changed comics afterwards, saved with
// the id of the collection it belongs to.
#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;
class QTreeWidget;
class TKeyUpdateList;

class TfmKeyPrefs : public QDialog {
    Q_OBJECT
public:
    // The modal result: 1 for OK, 2 for Cancel.
    static int OpenForm(QWidget* owner);
    explicit TfmKeyPrefs(QWidget* owner);

    QComboBox* cbDownload = nullptr;
    QComboBox* cbOverride = nullptr;
    QPushButton* btOK = nullptr;
    QPushButton* btCancel = nullptr;

    // Saves the settings (and the report) on every way out.
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
};

class TfmKeyUpdateReport : public QDialog {
    Q_OBJECT
public:
    enum TColumn { tlSeriesColumn, tlIssueColumn, tlOldKeyColumn, tlNewKeyColumn, tlKeyCategoryColumn,
                   tlKeyReasonColumn, kColumnCount };

    static bool OpenForm(QWidget* owner, TKeyUpdateList& list, const QString& message);
    static QString ReportFilePath();

    TfmKeyUpdateReport(QWidget* owner, TKeyUpdateList& list);

    QTreeWidget* ReportTree() const { return tlKeyReport; }
    QLabel* MessageLabel() const { return laMessage; }
    QLabel* MajorTotal() const { return laMajorUpdated; }
    QLabel* MinorTotal() const { return laMinorUpdated; }
    // Whether a cell's text is drawn as changed.
    bool CellMarkedChanged(int row, int column) const;

    // Saves the settings (and the report) on every way out.
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void LoadSettings();
    void SaveSettings();
    void FillReport();
    void ShowKeyTotals();

    TKeyUpdateList& mUpdateList;
    QLabel* laMessage = nullptr;
    QTreeWidget* tlKeyReport = nullptr;
    QLabel* laMajorUpdated = nullptr;
    QLabel* laMinorUpdated = nullptr;
    QPushButton* btOk = nullptr;
    bool mShown = false;
};
