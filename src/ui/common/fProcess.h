#pragma once
// The progress window of a long operation: a message line and bar, an
// optional second line and bar for a sub-task, and a Cancel button. The
// process (services/fProcess) drives it through its window interface.
#include "ui/common/cFormTranslator.h"

#include <QDialog>
#include <QPointer>

class QLabel;
class QProgressBar;
class QPushButton;
class TProcess;

class TfmProcess : public QDialog {
    Q_OBJECT
public:
    TfmProcess(QWidget* owner, TProcess* process);

    QLabel* laMessage = nullptr;
    QProgressBar* pbProcess = nullptr;
    QLabel* laMessageSub = nullptr;
    QProgressBar* pbProcessSub = nullptr;
    QPushButton* btCancel = nullptr;

    void btCancelClick();
    TProcess* Process() const { return mProcess; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // Only the process ends the window; Escape and the close request do not.
    void reject() override {}
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate();

    TProcess* mProcess;
    // The window the process disables; the progress window is not its Qt
    // child, or it would be disabled with it.
    QPointer<QWidget> mOwnerForm;
    TFormTranslator mTranslator;
};

// Makes every new process show this window (called once at start-up).
void InstallProcessWindow();
