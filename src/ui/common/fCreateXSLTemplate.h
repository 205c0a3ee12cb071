#pragma once
// "Save List Template": the name and description a generated list template
// is saved under in the user template folder. The entered values are kept
// for the next time, also after Cancel.
#include "services/cLangTable.h"
#include "ui/common/cFormTranslator.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;

class TfmCreateXSLTemplate : public QDialog {
    Q_OBJECT
public:
    // Shows the dialog over the owner; true when it closed with Save, and
    // then newTemplateName holds the new template's ".cti" name (empty after
    // Cancel). On Save the template list's generation file name,
    // description and overwrite choice take the dialog's values.
    static bool OpenForm(int listType, const QString& templateType, QString& newTemplateName, QWidget* owner);

    TfmCreateXSLTemplate(int listType, const QString& templateType, QWidget* owner);

    QLineEdit* edFilename = nullptr;
    QLineEdit* edDescription = nullptr;
    QCheckBox* ckOverwrite = nullptr;
    QPushButton* btSave = nullptr;
    QPushButton* btCancel = nullptr;

    QString NewTemplateName() const { return mNewTemplateName; }

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    QString Text(const QString& key, const QString& english) const;
    QString TypeSection() const;
    QString ListSection() const;
    QString DefaultFilename() const;
    // Normalises the entered values and writes them to the settings.
    void StoreValues();
    void btSaveClick();

    int mListType;
    QString mTemplateType;
    QString mNewTemplateName;
    bool mShown = false;
    TLangTable siLang;
    TFormTranslator mTranslator{siLang};
};
