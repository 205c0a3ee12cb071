/*
 * Implements small editors that remember both the stored value and what the control made of it.
 * Show writes the control with signals blocked and reads the result back or keeps the text it set;
 * Changed compares the control with that, and the value handed back is the stored one as long as
 * they agree. Editing a control back to what it showed therefore counts as untouched. The
 * remaining functions build labelled rows, mnemonics and the tab order.
 */
#include "ui/edit/fComicFields.h"

#include "model/cDataFields.h"
#include "model/cMetaInfo.h"
#include "model/cRootItem.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>

// --- TTriStateRadio ---

TTriStateRadio::TTriStateRadio(const QString& first, const QString& second, TRadioOrder order, QWidget* parent)
    : QWidget(parent), mFirst(new QRadioButton(first, this)), mSecond(new QRadioButton(second, this)),
      mGroup(new QButtonGroup(this)), mOrder(order)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(mFirst);
    layout->addWidget(mSecond);
    layout->addStretch();
    mGroup->addButton(mFirst, 0);
    mGroup->addButton(mSecond, 1);
    setFocusProxy(mFirst);
    // Switching buttons toggles two of them, one off and one on. Passing on only the checked one
    // gives a single changed() per choice.
    connect(mGroup, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        if (checked)
            emit changed();
    });
}

void TTriStateRadio::SetCaptions(const QString& first, const QString& second)
{
    mFirst->setText(first);
    mSecond->setText(second);
}

void TTriStateRadio::Show(TCheckBoxState state)
{
    mShown = state;
    SetIndex(RadioIndexOfState(state, mOrder));
    mShownIndex = Index();
}

int TTriStateRadio::Index() const
{
    return mGroup->checkedId();
}

void TTriStateRadio::SetIndex(int index)
{
    // Blocking the group keeps idToggled from firing, so setting the index from code does not emit
    // changed().
    const QSignalBlocker block(mGroup);
    if (index == 0 || index == 1) {
        mGroup->button(index)->setChecked(true);
        return;
    }
    // An exclusive group cannot uncheck its last checked button.
    mGroup->setExclusive(false);
    mFirst->setChecked(false);
    mSecond->setChecked(false);
    mGroup->setExclusive(true);
}

TCheckBoxState TTriStateRadio::State() const
{
    return StateOfRadioIndex(Index(), mOrder);
}

// --- TKeptSpin ---

TKeptSpin::TKeptSpin(QSpinBox* spin, int minimum, int maximum) : mSpin(spin)
{
    // The special text below is a space because Qt turns the feature off when given an empty
    // string.
    mSpin->setRange(minimum, maximum);
    // The lowest value reads as "not set".
    mSpin->setSpecialValueText(QStringLiteral(" "));
}

// With a range of 0 to 100 and firstShown 1, a stored 0 shows as the blank minimum and a stored
// 250 shows as 100. Value() still returns 250 until the user moves the box away from 100.
void TKeptSpin::Show(int stored, int firstShown)
{
    mStored = stored;
    const int shown = stored < firstShown ? mSpin->minimum() : qBound(mSpin->minimum(), stored, mSpin->maximum());
    const QSignalBlocker block(mSpin);
    mSpin->setValue(shown);
    mShown = mSpin->value();
}

bool TKeptSpin::Changed() const
{
    return mSpin->value() != mShown;
}

int TKeptSpin::Value() const
{
    return Changed() ? mSpin->value() : mStored;
}

// --- TMoneyField ---

void TMoneyField::Show(TMoney value)
{
    mStored = value;
    mShownText = MoneyEditText(value);
    const QSignalBlocker block(mEdit);
    mEdit->setText(mShownText);
}

// Compares texts, not amounts: typing 5.0 over a shown 5.00 is a change, and Value() then parses
// the new text.
bool TMoneyField::Changed() const
{
    return mEdit->text() != mShownText;
}

TMoney TMoneyField::Value() const
{
    return Changed() ? MoneyOfEditText(mEdit->text()) : mStored;
}

// --- TKeptText ---

void TKeptText::Show(const QString& stored)
{
    mStored = stored;
    if (mEdit) {
        const QSignalBlocker block(mEdit);
        mEdit->setText(stored);
    } else if (mMemo) {
        const QSignalBlocker block(mMemo);
        mMemo->setPlainText(stored);
    }
    mShown = Text();
}

QString TKeptText::Text() const
{
    return mEdit ? mEdit->text() : mMemo ? mMemo->toPlainText() : QString();
}

// --- Labels and tab order ---

QString TMnemonics::Mark(const QString& text)
{
    // A caption naming its own mnemonic ("Sort T&itle") keeps it, unless it
    // is a reserved letter; "&&" is a plain ampersand.
    QString caption = text;
    // Stops one short of the end, so that a closing ampersand has no following letter to read.
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption.at(i) != QLatin1Char('&'))
            continue;
        if (caption.at(i + 1) == QLatin1Char('&')) {
            ++i;
            continue;
        }
        const QChar letter = caption.at(i + 1).toLower();
        if (QString::fromLatin1(kReserved).contains(letter)) {
            caption.remove(i, 1);
            break;
        }
        // A letter the caption names itself is kept even when it is already taken, as it is after
        // Reserve(); the test only avoids listing it twice.
        if (!mUsed.contains(letter))
            mUsed += letter;
        return caption;
    }
    // Gives out the first free letter or digit. "&Notes" arrives here as "Notes": N is reserved,
    // so with o still free the result is "N&otes". If everything is taken, the caption stays
    // without a mnemonic.
    for (qsizetype i = 0; i < caption.size(); ++i) {
        const QChar c = caption.at(i).toLower();
        if (c.isLetterOrNumber() && !mUsed.contains(c)) {
            mUsed += c;
            return caption.left(i) + QLatin1Char('&') + caption.mid(i);
        }
    }
    return caption;
}

QLabel* AddFieldRow(QFormLayout* layout, TMnemonics& mnemonics, const QString& caption, QWidget* field,
                    QWidget* buddy)
{
    auto* label = new QLabel(mnemonics.Mark(caption));
    label->setBuddy(buddy ? buddy : field);
    layout->addRow(label, field);
    return label;
}

// Links each widget to the one before it; a list of none or one changes nothing.
void SetTabChain(const std::vector<QWidget*>& chain)
{
    for (std::size_t i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain[i - 1], chain[i]);
}

// The fallback also serves when there is no root, meta info or field. It is returned as it is, so
// a mnemonic in it survives, whereas "Pens & Inks" from the table becomes "Pens && Inks", which
// Mark skips as a plain ampersand.
QString FieldCaption(int fieldID, const QString& fallback)
{
    TRootItem* root = CurrentRoot();
    TDataField* field = root && root->MetaInfo() ? root->MetaInfo()->FieldList().getField(fieldID) : nullptr;
    QString name = field ? field->name() : QString();
    if (name.isEmpty())
        return fallback;
    // The label shows the name as it is.
    return name.replace(QLatin1Char('&'), QStringLiteral("&&"));
}
