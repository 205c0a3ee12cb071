#pragma once
// The missing-issues report: per linked series of the comics shown, the
// owned and missing counts and the missing numbers, with a filter that
// refills without a request, options that recount from the one reply,
// hiding a series for good, opening the add screen for a series, and a
// text export.
#include <QDialog>
#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class TComic;
class TDataItem;
class TMissingUpdateList;
class TSeriesLookupItem;
struct TMissingOptions;

// The comic add screen in its missing-issues mode, for one series: the
// last comic it added, or nil. Installed by the program; none: nothing opens.
using TMissingAddScreen = std::function<TComic*(QWidget* owner, TSeriesLookupItem* series)>;
TMissingAddScreen& MissingIssuesAddScreen();

class TfmMissingIssues : public QDialog {
    Q_OBJECT
public:
    enum TColumn { tlSeriesColumn, tlCompletedColumn, tlOwnedColumn, tlMissingColumn, tlMissingIssuesColumn,
                   tlAddMissingColumn, tlSeriesHide, kColumnCount };

    // True when closed with "Close"; lastAdded gets the last comic added.
    static bool OpenForm(QWidget* owner, TDataItem*& lastAdded);

    // Seams of the dialog's questions (tests answer them).
    static std::function<bool(QWidget* owner, const QString& text)>& AskYesNo();
    static std::function<QString(QWidget* owner)>& AskExportFile();
    static std::function<void(const QString& path)>& OpenExported();

    explicit TfmMissingIssues(QWidget* owner);
    ~TfmMissingIssues() override;

    TMissingUpdateList& UpdateList() const { return *mMissingUpdateList; }
    QTreeWidget* SeriesTree() const { return tlSeries; }
    QLineEdit* FilterBox() const { return edTreeFilter; }
    QCheckBox* cbShowMissingVariants = nullptr;
    QCheckBox* cbShowFutureComics = nullptr;
    QCheckBox* cbShowOnOrder = nullptr;
    QCheckBox* cbShortenList = nullptr;
    QPushButton* slIssueOrder = nullptr;
    QPushButton* btExportToCSV = nullptr;
    QPushButton* btClose = nullptr;
    QTimer* FilterTimer() const { return tiFolderFilter; }
    TDataItem* LastAdded() const { return mLastAdded; }
    QString BodyText() const;
    // How often the rows were filled and the counts recomputed.
    int FillCount() const { return mFillCount; }

    void RefreshList(bool applySort);
    void FillList(bool recompute);
    // False, after telling the user, when the file cannot be written.
    bool ExportToFile(const QString& path);
    // A click on a row's cell (the add and hide buttons).
    void CellClicked(QTreeWidgetItem* item, int column);
    void ApplySort();

    // Saves the settings (and the report) on every way out.
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void BuildForm();
    void LoadSettings();
    void SaveSettings();
    void RetrieveMissing();
    void OnMissingError(const QString& message, bool error, int code);
    TMissingOptions Options(bool shorten) const;
    void ShowExportError(const QString& path, const QString& reason);

    std::unique_ptr<TMissingUpdateList> mMissingUpdateList;
    TDataItem* mLastAdded = nullptr;
    QLineEdit* edTreeFilter = nullptr;
    QStackedWidget* pnBody = nullptr;
    QLabel* laStatus = nullptr;
    QTreeWidget* tlSeries = nullptr;
    QWidget* pnHeader = nullptr;
    QWidget* pnFooter = nullptr;
    QTimer* tiFolderFilter = nullptr;
    int mSortColumn = tlSeriesColumn;
    int mSortOrder = -1;
    int mFillCount = 0;
    bool mShown = false;
};
