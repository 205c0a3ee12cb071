#pragma once
// A message with a clickable link under it and OK, OK/Cancel or Yes/No
// buttons (the button flags of services/MessageDialogs.h). It is also the
// window behind ShowInfoMessage and AskYesNo.
#include "services/cLangTable.h"
#include "ui/common/cFormTranslator.h"

#include <QDialog>

class QLabel;
class QPushButton;
class TClickableImage;

class TfmURLMessage : public QDialog {
    Q_OBJECT
public:
    // Escape and the close box answer Cancel.
    void reject() override;

    // Shows pMsg under the title pCaption and the link text pURLCaption,
    // which opens pURL; pWidth above 0 sets the width. The modal result.
    static int OpenForm(QWidget* pOwner, const QString& pCaption, const QString& pMsg, const QString& pURLCaption,
                        const QString& pURL, int pFlags, int pWidth);
    static TfmURLMessage* CreateInstance(QWidget* pOwner);

    QString mCaption;
    QString mMessage;
    QString mURLCaption;
    QString mURL;
    int mFlags = 0;
    int mWidth = 0;

    QLabel* laMessage = nullptr;
    TClickableImage* laURL = nullptr;
    QPushButton* btOK = nullptr;
    QPushButton* btCancel = nullptr;
    QPushButton* btYes = nullptr;
    QPushButton* btNo = nullptr;

    // Lays the window out for the fields (run on show).
    void FormShow();

protected:
    explicit TfmURLMessage(QWidget* owner);
    void showEvent(QShowEvent* event) override;

    TLangTable siLang;
    TFormTranslator mTranslator{siLang};
};

// Makes TfmURLMessage the window of ShowInfoMessage (OK alone) and AskYesNo
// (Yes and No), captioned with the product title. Called once at start-up.
void InstallMessageDialogs();
