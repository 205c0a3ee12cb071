// Alt+N and Alt+P belong to Next and Previous on the comic screen: no text
// of the screen, on any page and in any mode, takes N or P as its mnemonic
// (a second owner would leave the key ambiguous, and neither would act).
#include "ComicEditTestFixtures.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

using namespace ik::test;

namespace {

// The letter a text underlines ("&Next" -> 'n'); none for "&&" or no "&".
QChar Mnemonic(const QString& text)
{
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text.at(i) != QLatin1Char('&'))
            continue;
        if (text.at(i + 1) == QLatin1Char('&')) {
            ++i;
            continue;
        }
        return text.at(i + 1).toLower();
    }
    return {};
}

// Every text of the window that can carry a mnemonic, with where it is.
QStringList TakersOfNOrP(QWidget* window)
{
    QStringList takers;
    const auto check = [&takers](const QString& text, const QObject* owner, const char* what) {
        const QChar letter = Mnemonic(text);
        if (letter == QLatin1Char('n') || letter == QLatin1Char('p'))
            takers << QStringLiteral("%1 %2 \"%3\"")
                          .arg(QString::fromLatin1(what), owner->objectName().isEmpty()
                                                              ? QString::fromLatin1(owner->metaObject()->className())
                                                              : owner->objectName(),
                               text);
    };
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        if (auto* label = qobject_cast<QLabel*>(widget))
            check(label->text(), label, "label");
        if (auto* button = qobject_cast<QAbstractButton*>(widget))
            check(button->text(), button, "button");
        if (auto* box = qobject_cast<QGroupBox*>(widget))
            check(box->title(), box, "group");
        if (auto* tabs = qobject_cast<QTabWidget*>(widget))
            for (int i = 0; i < tabs->count(); ++i)
                check(tabs->tabText(i), tabs, "tab");
    }
    return takers;
}

TEST_F(ComicEditTest, NoTextOfTheScreenTakesNOrPFromNextAndPrevious)
{
    for (TItemEntryMode mode : {emEdit, emAdd, emBatchEdit}) {
        SCOPED_TRACE(int(mode));
        TComic* comic = FullComic();
        Open(comic, mode, [](TfmComic& form) {
            // Every page built and shown once, as a person would click through.
            for (int i = 0; i < form.pcMain->count(); ++i)
                form.pcMain->setCurrentIndex(i);
            const QStringList takers = TakersOfNOrP(&form);
            EXPECT_TRUE(takers.isEmpty()) << takers.join(QLatin1String("; ")).toStdString();
            // Next and Previous wear pictures, not letters.
            for (QPushButton* button : {form.btNext, form.btPrevious}) {
                EXPECT_FALSE(button->icon().isNull()) << button->objectName().toStdString();
                EXPECT_FALSE(button->toolTip().isEmpty()) << button->objectName().toStdString();
            }
            form.btCancelClick();
        });
    }
}

} // namespace
