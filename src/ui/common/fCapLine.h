#pragma once
// Edits one exception phrase of automatic title capitalisation: the text as
// typed, and whether a title starting with it keeps its first letter as
// typed. The check box shows the inverse ("Uppercase first letter ...").
#include "services/cLangTable.h"
#include "ui/common/cFormTranslator.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TfmCapLine : public QDialog {
    Q_OBJECT
public:
    // True when closed with OK; only then are both values replaced.
    static bool OpenForm(QString& pText, bool& pExactCopyAtStart, QWidget* pOwner);
    static TfmCapLine* CreateInstance(QWidget* pOwner);

    QLabel* laPhrase = nullptr;
    QLineEdit* edText = nullptr;
    QCheckBox* ckExactCopyAtStart = nullptr;
    QPushButton* btOK = nullptr;
    QPushButton* btCancel = nullptr;

protected:
    explicit TfmCapLine(QWidget* owner);
    void showEvent(QShowEvent* event) override;

private:
    void FitCheckBox();

protected:
    TLangTable siLang;
    TFormTranslator mTranslator{siLang};
};

// A line of the phrase list (TCapitals::Phrases) as the dialog edits it: a
// leading "*" marks a phrase kept exactly also at the start of a title.
struct TCapPhrase {
    QString text;
    bool exactCopyAtStart = false;

    static TCapPhrase FromLine(const QString& line);
    QString ToLine() const;
};

// Edits line `index` of the phrase list in the dialog, or adds a phrase when
// index is -1; true when the list changed.
bool EditCapPhrase(int index, QWidget* owner);
