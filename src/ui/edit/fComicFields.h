#pragma once
// The small editors the comic screen's pages are made of, each bound to one
// stored value: it remembers what it showed, so that a control the user did
// not touch gives back exactly the stored value, also one the control
// cannot show (a flag "not given", an amount with more than two decimals,
// a count out of the spin box's range).
#include "model/cCheckField.h"
#include "ui/edit/fComicRules.h"

#include <QString>
#include <QWidget>
#include <vector>

class QButtonGroup;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
#include <QRadioButton>
#include <QSpinBox>

// Two radio buttons for a three-state flag: none checked is "not given".
class TTriStateRadio : public QWidget {
    Q_OBJECT
public:
    TTriStateRadio(const QString& first, const QString& second, TRadioOrder order, QWidget* parent);

    QRadioButton* Button(int index) const { return index == 0 ? mFirst : mSecond; }
    void SetCaptions(const QString& first, const QString& second);
    void Show(TCheckBoxState state);
    // -1 when neither button is checked.
    int Index() const;
    void SetIndex(int index);
    TCheckBoxState State() const;
    bool Changed() const { return Index() != mShownIndex; }
    // The shown value when untouched, else the choice.
    TCheckBoxState Value() const { return Changed() ? State() : mShown; }

signals:
    void changed();

private:
    QRadioButton* mFirst;
    QRadioButton* mSecond;
    QButtonGroup* mGroup;
    TRadioOrder mOrder;
    TCheckBoxState mShown = cbGrayed;
    int mShownIndex = -1;
};

// A spin box whose lowest value shows as empty text and stands for "not set".
class TKeptSpin {
public:
    TKeptSpin() = default;
    TKeptSpin(QSpinBox* spin, int minimum, int maximum);

    QSpinBox* Spin() const { return mSpin; }
    // A stored value below the first shown one shows as empty (the minimum).
    void Show(int stored, int firstShown);
    bool Changed() const;
    int Value() const;

private:
    QSpinBox* mSpin = nullptr;
    int mStored = 0;
    int mShown = 0;
};

// A money edit: two decimals, empty for no price.
class TMoneyField {
public:
    TMoneyField() = default;
    explicit TMoneyField(QLineEdit* edit) : mEdit(edit) {}

    QLineEdit* Edit() const { return mEdit; }
    void Show(TMoney value);
    bool Changed() const;
    TMoney Value() const;

private:
    QLineEdit* mEdit = nullptr;
    TMoney mStored = 0;
    QString mShownText;
};

// A line edit or memo: an untouched one gives back the stored text exactly
// (a memo turns a stored "\r\n" into "\n").
class TKeptText {
public:
    TKeptText() = default;
    explicit TKeptText(QLineEdit* edit) : mEdit(edit) {}
    explicit TKeptText(QPlainTextEdit* memo) : mMemo(memo) {}

    void Show(const QString& stored);
    bool Changed() const { return Text() != mShown; }
    QString Value() const { return Changed() ? Text() : mStored; }

private:
    QString Text() const;

    QLineEdit* mEdit = nullptr;
    QPlainTextEdit* mMemo = nullptr;
    QString mStored;
    QString mShown;
};

// Labels with mnemonics: each caption takes the first letter no earlier
// label of the page took, unless it names its own with "&".
class TMnemonics {
public:
    // Alt+N and Alt+P are Next and Previous on every item screen: N and P
    // are never given out, and a caption that names one ("&Notes") loses it
    // for another letter.
    static constexpr char kReserved[] = "np";
    QString Mark(const QString& caption);
    // A letter a caption of the page names itself ("Sort T&itle"), kept
    // free for it.
    void Reserve(QChar letter) { mUsed += letter.toLower(); }

private:
    QString mUsed = QString::fromLatin1(kReserved);
};

// Rows of a form layout: a label with a mnemonic and its buddy control.
QLabel* AddFieldRow(QFormLayout* layout, TMnemonics& mnemonics, const QString& caption, QWidget* field,
                    QWidget* buddy = nullptr);
// The tab order of a page, top to bottom as listed.
void SetTabChain(const std::vector<QWidget*>& chain);
// A field's name as the comic field table gives it, else the fallback.
QString FieldCaption(int fieldID, const QString& fallback);
