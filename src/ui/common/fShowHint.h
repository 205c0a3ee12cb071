#pragma once
// The one-time tip about adding pick-list values by typing them.
#include "services/cLangTable.h"
#include "ui/common/cFormTranslator.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;

class TfmShowHint : public QDialog {
    Q_OBJECT
public:
    // True when closed with OK; only then pDontShowAgain takes the check box.
    static bool OpenForm(QWidget* pOwner, bool& pDontShowAgain);
    static TfmShowHint* CreateInstance(QWidget* pOwner);

    QLabel* laTip = nullptr;
    QCheckBox* ckDontShowAgain = nullptr;
    QPushButton* btOK = nullptr;

protected:
    explicit TfmShowHint(QWidget* owner);

    TLangTable siLang;
    TFormTranslator mTranslator{siLang};
};
