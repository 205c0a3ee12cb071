/*
 * Runs the dialog for one exception phrase and carries its result back into the phrase list.
 * EditCapPhrase splits a list line into text and flag with TCapPhrase::FromLine, passes both to
 * TfmCapLine::OpenForm and joins them again with ToLine. The values travel by reference, and the
 * list is touched only after OK with a phrase that is not empty.
 */
#include "ui/common/fCapLine.h"

#include "services/Capitals.h"
#include "services/MessageDialogs.h"
#include "services/WordListFile.h"
#include "services/dLocalisation.h"
#include "ui/common/DialogButtons.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <memory>

TfmCapLine::TfmCapLine(QWidget* owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("fmCapLine"));
    siLang.Register(QStringLiteral("fmCapLine"), &dmLocalisation().siLangDisp);
    setWindowTitle(QStringLiteral("Edit Auto Capitalization Exception Phrase"));
    setFixedSize(402, 93);

    laPhrase = new QLabel(QStringLiteral("Phrase"), this);
    laPhrase->setObjectName(QStringLiteral("laPhrase"));
    laPhrase->setGeometry(8, 10, 307, 16);
    edText = new QLineEdit(this);
    edText->setObjectName(QStringLiteral("edText"));
    edText->setGeometry(8, 28, 307, 23);
    laPhrase->setBuddy(edText);
    ckExactCopyAtStart = new QCheckBox(QStringLiteral("Uppercase first letter when Title starts with this phrase"), this);
    ckExactCopyAtStart->setObjectName(QStringLiteral("ckExactCopyAtStart"));
    ckExactCopyAtStart->setGeometry(8, 60, 307, 22);

    btOK = AddResultButton(this, "btOK", QStringLiteral("OK"), mrOk);
    btOK->setGeometry(321, 27, 75, 25);
    btOK->setDefault(true);
    btCancel = AddResultButton(this, "btCancel", QStringLiteral("Cancel"), mrCancel);
    btCancel->setGeometry(321, 58, 75, 25);

    PrepareSmallDialog(this);
    mTranslator.Attach(this);
    // Runs last because it measures the caption with the font and text that the calls above leave
    // behind.
    FitCheckBox();
}

// With the design's sizes, a caption that needs 350 pixels instead of 307 gives 43 missing: both
// buttons move from x 321 to 364 and the window grows from 402 to 445.
void TfmCapLine::FitCheckBox()
{
    // Faces wider than the designed one would cut the check box's caption:
    // the window grows by what is missing and the buttons keep to its edge.
    const int missing = ckExactCopyAtStart->sizeHint().width() - ckExactCopyAtStart->width();
    if (missing <= 0)
        return;
    ckExactCopyAtStart->resize(ckExactCopyAtStart->sizeHint().width(), ckExactCopyAtStart->height());
    btOK->move(btOK->x() + missing, btOK->y());
    btCancel->move(btCancel->x() + missing, btCancel->y());
    setFixedSize(width() + missing, height());
}

TfmCapLine* TfmCapLine::CreateInstance(QWidget* pOwner)
{
    return new TfmCapLine(pOwner);
}

void TfmCapLine::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    edText->setFocus();
}

bool TfmCapLine::OpenForm(QString& pText, bool& pExactCopyAtStart, QWidget* pOwner)
{
    const std::unique_ptr<TfmCapLine> form(CreateInstance(pOwner));
    form->edText->setText(pText);
    // The box asks the opposite of the flag, so the value is inverted here and again when it is
    // read back.
    form->ckExactCopyAtStart->setChecked(!pExactCopyAtStart);
    if (form->exec() != mrOk)
        return false;
    pText = form->edText->text();
    pExactCopyAtStart = !form->ckExactCopyAtStart->isChecked();
    return true;
}

// Takes off one star only: "*iPod" becomes the text "iPod" with the flag set, and "iPod" stays
// whole with the flag clear.
TCapPhrase TCapPhrase::FromLine(const QString& line)
{
    if (line.startsWith(QLatin1Char('*')))
        return {line.mid(1), true};
    return {line, false};
}

QString TCapPhrase::ToLine() const
{
    return exactCopyAtStart ? QLatin1Char('*') + text : text;
}

bool EditCapPhrase(int index, QWidget* owner)
{
    QStringList& lines = TCapitals::Phrases().Lines();
    // An index outside the list counts as adding, so lines.at() is reached only with a valid one.
    const bool adding = index < 0 || index >= lines.size();
    TCapPhrase phrase = adding ? TCapPhrase() : TCapPhrase::FromLine(lines.at(index));
    if (!TfmCapLine::OpenForm(phrase.text, phrase.exactCopyAtStart, owner))
        return false;
    // An empty phrase would match nothing: the list keeps no empty line.
    if (phrase.text.isEmpty())
        return false;
    if (adding)
        lines.append(phrase.ToLine());
    else
        lines[index] = phrase.ToLine();
    return true;
}
