#pragma once
// The dialog that edits the proxy of the program's web requests. OK copies
// the four boxes into the settings as typed; Cancel changes nothing.
#include <QDialog>

class QLineEdit;
class QPushButton;
class TProxySettings;

class TfmProxySettings : public QDialog {
    Q_OBJECT
public:
    TfmProxySettings(QWidget* owner, TProxySettings& settings);

    // Shows the dialog modally over the owner; the modal result.
    static int OpenForm(QWidget* owner, TProxySettings& settings);

    QLineEdit* edProxyServer = nullptr;
    QLineEdit* edProxyPort = nullptr;
    QLineEdit* edProxyUser = nullptr;
    QLineEdit* edProxyPassword = nullptr;
    QPushButton* btOK = nullptr;
    QPushButton* btCancel = nullptr;

    void FormShow();
    void btOKClick();

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    TProxySettings& mSettings;
};
