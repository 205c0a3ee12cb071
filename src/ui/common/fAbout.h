#pragma once
// The About window: a borderless picture with the version, support and web
// links; closes on a click on the picture or the close mark.
#include "services/cLangTable.h"

#include <QDialog>

class QLabel;

class TfmAboutBase : public QDialog {
    Q_OBJECT
public:
    // Creates the window through CreateInstance, shows it modally, frees it
    // and returns the modal result.
    static int OpenForm(QWidget* owner);
    static TfmAboutBase* CreateInstance(QWidget* owner);

    QLabel* imLogo = nullptr;
    QLabel* laLegal = nullptr;
    QLabel* laSupport = nullptr;
    QLabel* laSupportURL = nullptr;
    QLabel* laVersion = nullptr;
    QLabel* laWebsite1 = nullptr;
    QLabel* imClosePanel = nullptr;
    QLabel* Image2 = nullptr;
    QLabel* laArch = nullptr;

protected:
    explicit TfmAboutBase(QWidget* owner);
    static int RunModal(TfmAboutBase* form);

    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    TLangTable siLang;

private:
    void FormShow();
};

class TfmAbout : public TfmAboutBase {
    Q_OBJECT
public:
    static int OpenForm(QWidget* owner);
    static TfmAbout* CreateInstance(QWidget* owner);

protected:
    explicit TfmAbout(QWidget* owner);
};
