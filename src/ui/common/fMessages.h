#pragma once
// A list of messages, each with a state icon (error, warning, info), shown
// after a long operation; the window keeps its placement between uses.
#include <QDialog>
#include <QIcon>
#include <QStringList>
#include <functional>

class QFrame;
class QPushButton;
class QTableWidget;

// One line of the list: "state word#text", split at the first "#".
struct TMessageLine {
    int icon = -1; // 0 error, 1 warning, 2 info, -1 none
    QString text;
};

class TfmMessages : public QDialog {
    Q_OBJECT
public:
    // Shows the lines under the caption; Help only with a keyword. True when closed with OK.
    static bool OpenForm(const QStringList& pStringList, const QString& pCaption, QWidget* pOwner,
                         const QString& pHelpKeyword);
    static TfmMessages* CreateInstance(QWidget* pOwner);

    // A line without "#" shows its whole text without an icon.
    static TMessageLine ParseMessageLine(const QString& line);
    // The three state icons, 16 x 16.
    static QIcon StateIcon(int index);

    // Opens the manual at a topic; set by the global data module.
    static void SetHelpHandler(std::function<void(const QString& topic)> handler);

    const QStringList* mMessages = nullptr;
    QString mHelpKeyword;
    int mRowHeight = 0;

    QTableWidget* tlMessages = nullptr;
    QFrame* paButtons = nullptr;
    QPushButton* btOK = nullptr;
    QPushButton* btHelp = nullptr;

    // Fills the list and sizes the window (run on show).
    void FormShow();
    // The rows the window's height was made for (at most 25).
    int VisibleRows() const;

protected:
    explicit TfmMessages(QWidget* owner);
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void done(int result) override;

private:
    QString PlacementKey() const;
};
