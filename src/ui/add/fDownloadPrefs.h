#pragma once
// The add and update rules dialog: per field, whether a comic added from the
// online database takes the online value, and whether an update leaves,
// fills or replaces the local value. It edits the settings object and writes
// to it only on OK.
#include <QDialog>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QPushButton;
class QScrollArea;
class QWidget;

class TfmDownloadPrefs : public QDialog {
public:
    // Shows the dialog modally over the owner with the columns asked for,
    // writes every choice back to the settings on OK and returns the modal
    // result (1 for OK, 2 for Cancel or a closed window).
    static int OpenForm(QWidget* owner, bool showUpdate, bool showAdd);
    // The dialog for the owner, with the owner as its pop-up parent.
    static std::unique_ptr<TfmDownloadPrefs> CreateInstance(QWidget* owner);

    ~TfmDownloadPrefs() override;

    void SetColumns(bool showUpdate, bool showAdd);
    // Writes every combo and the check box to the settings object.
    void WriteSettings() const;
    QString HelpKeyword() const { return mHelpKeyword; }

    // Controls by name ("cbDownloadFrontCover", "cbUpdateKeyInfo", ...).
    QComboBox* Combo(const QString& name) const;
    QCheckBox* ShowBeforeUpdating() const { return ckShowBeforeUpdating; }
    QScrollArea* Controls() const { return sbControls; }
    QWidget* AddColumn() const { return pnAdd; }
    QWidget* UpdateColumn() const { return pnUpdate; }

    void FormShow();
    void FormClose();
    // True when the wheel turned over the scroll box, which then scrolled.
    bool sbControlsMouseWheel(const QPoint& globalPosition, int delta);

    static constexpr int kFormWidth = 610;
    static constexpr int kAddColumnWidth = 177;
    static constexpr int kUpdateColumnWidth = 185;

protected:
    explicit TfmDownloadPrefs(QWidget* owner);
    void showEvent(QShowEvent* event) override;
    void done(int result) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct TRow;
    void BuildControls();
    void FillCombos();
    // The least width that shows the check box whole.
    int NarrowestWidth() const;
    void PlaceButtons();

    std::vector<TRow> mRows;
    QScrollArea* sbControls = nullptr;
    QWidget* pnFields = nullptr;
    QWidget* pnAdd = nullptr;
    QWidget* pnUpdate = nullptr;
    QWidget* pnBottom = nullptr;
    QWidget* pnButtons = nullptr;
    QCheckBox* ckShowBeforeUpdating = nullptr;
    QPushButton* btOK = nullptr;
    QPushButton* btCancel = nullptr;
    bool mShowUpdate = true;
    bool mShowAdd = true;
    bool mShown = false;
    QString mHelpKeyword;
};
