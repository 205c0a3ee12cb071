#pragma once
// A message with a check box that lets the user silence it ("Don't show
// this message again"); the caller keeps the answer in a setting of its own.
#include "services/cLangTable.h"
#include "ui/common/cFormTranslator.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;

class TfmCheckBoxMsg : public QDialog {
    Q_OBJECT
public:
    // Escape and the close box answer Cancel.
    void reject() override;

    // pCheckResult receives the check box's state whichever button closed
    // the window; a non-empty pBtnTxt renames OK (or Yes). The modal result.
    static int OpenForm(QWidget* pOwner, const QString& pCaption, const QString& pMsg,
                        const QString& pCheckBoxCaption, int pFlags, bool pDefaultChecked, bool& pCheckResult,
                        const QString& pBtnTxt = QString());
    static TfmCheckBoxMsg* CreateInstance(QWidget* pOwner);

    // Sets the window up for one message (the steps before it is shown).
    void Prepare(const QString& pCaption, const QString& pMsg, const QString& pCheckBoxCaption, int pFlags,
                 bool pDefaultChecked, const QString& pBtnTxt);

    QLabel* laMessage = nullptr;
    QCheckBox* ckDontShowAgain = nullptr;
    QPushButton* btOK = nullptr;
    QPushButton* btCancel = nullptr;
    QPushButton* btYes = nullptr;
    QPushButton* btNo = nullptr;

protected:
    explicit TfmCheckBoxMsg(QWidget* owner);
    // The caller's text on the first button, the button as wide as it needs.
    void SetOwnButtonText(QPushButton* button, QPushButton* second, const QString& text);

    TLangTable siLang;
    TFormTranslator mTranslator{siLang};
};
