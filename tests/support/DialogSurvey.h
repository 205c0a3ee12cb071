#pragma once
// Texts that do not fit their widgets, and a survey of the windows a main
// window's menus open: each command of the chosen menus runs in the dark and
// the light look at the default and a larger font, and every window it
// opens (modal or not, and the questions those ask) is handed to a visitor,
// then closed. The larger font is the program's (its lists) and the
// desktop's (every window), three points up. Used by a journey (which clicks the menus as a person does)
// and by the screenshot program (which takes pictures of what it sees).
//
//   TDialogSurvey survey(window, [&](const QList<QAction*>& path) { return Click(path); });
//   survey.visit = [&](const TSurveyedWindow& seen) { problems << CutTexts(seen.window); };
//   survey.Run({"File", "Edit", "Tools"});
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QFont>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QThread>
#include <QTimer>
#include <functional>
#include <set>

namespace ik::test {

// A caption without its "&" marks ("&&" stays a single "&").
inline QString SurveyCaption(const QString& caption)
{
    QString plain = caption;
    plain.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    plain.remove(QLatin1Char('&'));
    plain.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    return plain;
}

// The width a button needs for its whole text (and icon), as the style
// measures it, without the least width some styles give every button.
inline int ButtonTextWidth(QAbstractButton* button)
{
    if (qobject_cast<QCheckBox*>(button) || qobject_cast<QRadioButton*>(button))
        return button->sizeHint().width();
    const QFontMetrics metrics = button->fontMetrics();
    int width = metrics.size(Qt::TextShowMnemonic, button->text()).width();
    if (!button->icon().isNull())
        width += button->iconSize().width() + 4;
    if (auto* push = qobject_cast<QPushButton*>(button); push && push->menu()) {
        QStyleOptionButton option;
        option.initFrom(button);
        width += button->style()->pixelMetric(QStyle::PM_MenuButtonIndicator, &option, button);
    }
    QStyleOptionButton option;
    option.initFrom(button);
    return width + button->style()->pixelMetric(QStyle::PM_ButtonMargin, &option, button) +
           2 * button->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, button);
}

// The visible labels, check boxes, radio buttons and push buttons of a
// window whose text is wider than they are, each as
// "<object name> "<text>": needs <n> px, has <m>". Wrapped labels, pictures
// and texts elided on purpose (ending in an ellipsis) are not looked at.
inline QStringList CutTexts(QWidget* window)
{
    QStringList cut;
    const auto report = [&cut](QWidget* widget, const QString& text, int needed) {
        if (needed > widget->width())
            cut << QStringLiteral("%1 \"%2\": needs %3 px, has %4")
                       .arg(widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className())
                                                           : widget->objectName(),
                            text)
                       .arg(needed)
                       .arg(widget->width());
    };
    const auto looked = [](QWidget* widget, const QString& text) {
        return widget->isVisible() && widget->width() >= 2 && !text.trimmed().isEmpty() &&
               !text.endsWith(QChar(0x2026));
    };
    for (QLabel* label : window->findChildren<QLabel*>())
        if (looked(label, label->text()) && !label->wordWrap() && label->pixmap().isNull())
            report(label, label->text(), label->sizeHint().width());
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        const bool kind = qobject_cast<QCheckBox*>(button) || qobject_cast<QRadioButton*>(button) ||
                          qobject_cast<QPushButton*>(button);
        if (kind && looked(button, button->text()))
            report(button, SurveyCaption(button->text()), ButtonTextWidth(button));
    }
    return cut;
}

// A window a command opened, as the survey hands it on.
struct TSurveyedWindow {
    QString command; // the menu path, "File > Open..."
    QString look;    // "Dark" or "Light"
    QString font;    // "default font" or "larger font"
    QWidget* window = nullptr;
};

class TDialogSurvey : public QObject {
public:
    // Runs a command by its menu path from the menu bar (an entry of the
    // bar first); false when it could not.
    using TRunCommand = std::function<bool(const QList<QAction*>& path)>;

    TDialogSurvey(QMainWindow& main, TRunCommand run) : mMain(main), mRun(std::move(run))
    {
        mTimer.setInterval(15);
        connect(&mTimer, &QTimer::timeout, this, [this] { Tick(); });
    }

    std::function<void(const TSurveyedWindow&)> visit;
    // Runs before the commands are gathered and before each one (a test
    // selects a comic here, so that the commands on comics are enabled).
    std::function<void()> prepare;
    // Commands left out by object name (besides leaving the program, a new
    // collection and the language, which every survey leaves out).
    std::set<QString> skipped;
    // The commands that ran.
    QStringList ran;

    // Every enabled command of the menus (by their captions on the bar),
    // in both looks at both fonts. The look and font are set through the
    // View menu, and given back (light, default font) at the end.
    void Run(const QStringList& menus)
    {
        mTimer.start();
        for (const char* look : {"Dark", "Light"}) {
            mLook = QString::fromLatin1(look);
            RunPath({QStringLiteral("View"), QStringLiteral("Skin"), mLook});
            mFont = QStringLiteral("default font");
            RunCommands(menus);
            // The program's larger font is the lists'; the windows take the
            // desktop's, made larger here as a person's desktop settings do.
            const QFont desktopFont = QApplication::font();
            QFont larger = desktopFont;
            larger.setPointSizeF(desktopFont.pointSizeF() + 3);
            QApplication::setFont(larger);
            RunPath({QStringLiteral("View"), QStringLiteral("Change Fonts"), QStringLiteral("Larger Font (Ctrl++)")});
            mFont = QStringLiteral("larger font");
            RunCommands(menus);
            RunPath({QStringLiteral("View"), QStringLiteral("Change Fonts"), QStringLiteral("Reset Font Size(Ctrl+0)")});
            QApplication::setFont(desktopFont);
        }
        mTimer.stop();
    }

    // The menu entries of a path of captions, from the menu bar; empty when
    // one is missing.
    QList<QAction*> PathOf(const QStringList& captions) const
    {
        QList<QAction*> path;
        QList<QAction*> entries = mMain.menuBar()->actions();
        for (const QString& caption : captions) {
            QAction* found = nullptr;
            for (QAction* action : entries)
                if (!action->isSeparator() && SurveyCaption(action->menu() ? action->menu()->title() : action->text()) ==
                                                  caption) {
                    found = action;
                    break;
                }
            if (!found)
                return {};
            path << found;
            entries = found->menu() ? found->menu()->actions() : QList<QAction*>();
        }
        return path;
    }

private:
    static QString PathText(const QList<QAction*>& path)
    {
        QStringList captions;
        for (QAction* action : path)
            captions << SurveyCaption(action->menu() ? action->menu()->title() : action->text());
        return captions.join(QStringLiteral(" > "));
    }

    static void Commands(QMenu* menu, QList<QAction*> prefix, QList<QList<QAction*>>& into)
    {
        for (QAction* action : menu->actions()) {
            if (action->isSeparator() || !action->isVisible() || !action->isEnabled())
                continue;
            QList<QAction*> path = prefix;
            path << action;
            if (action->menu()) {
                if (action->menu()->objectName() != QLatin1String("subLanguage"))
                    Commands(action->menu(), path, into);
            } else {
                into << path;
            }
        }
    }

    void RunPath(const QStringList& captions)
    {
        const QList<QAction*> path = PathOf(captions);
        if (!path.isEmpty())
            mRun(path);
        Settle(150);
    }

    void RunCommands(const QStringList& menus)
    {
        if (prepare)
            prepare();
        QList<QList<QAction*>> commands;
        for (const QString& menu : menus) {
            const QList<QAction*> top = PathOf({menu});
            if (!top.isEmpty() && top.front()->menu())
                Commands(top.front()->menu(), top, commands);
        }
        // By captions: a command may rebuild its menu (the filters' list), so
        // each path is found again just before it runs.
        QList<QStringList> captionPaths;
        for (const QList<QAction*>& found : commands) {
            QStringList captions;
            for (QAction* action : found)
                captions << SurveyCaption(action->menu() ? action->menu()->title() : action->text());
            captionPaths << captions;
        }
        for (const QStringList& captions : captionPaths) {
            const QList<QAction*> path = PathOf(captions);
            if (path.isEmpty() || !path.back()->isEnabled() || !path.back()->isVisible())
                continue;
            const QString name = path.back()->objectName();
            if (name == QLatin1String("cmdExit") || name == QLatin1String("acNew") || skipped.count(name))
                continue;
            mCommand = PathText(path);
            if (prepare)
                prepare();
            const QList<QWidget*> before = QApplication::topLevelWidgets();
            if (!mRun(path))
                continue;
            ran << mCommand;
            Settle(40);
            // Windows of their own that are not modal.
            for (QWidget* window : QApplication::topLevelWidgets())
                if (window->isVisible() && !before.contains(window) && !qobject_cast<QMenu*>(window) &&
                    window != &mMain && !mVisited.contains(window)) {
                    Settle(60);
                    Visit(window);
                    window->close();
                }
            Settle(20);
        }
    }

    void Visit(QWidget* window)
    {
        mVisited << window;
        if (visit)
            visit({mCommand, mLook, mFont, window});
    }

    // The modal window on top: looked at once it has shown for a moment,
    // then rejected; one that stays after that is hidden.
    void Tick()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || mInTick)
            return;
        mInTick = true;
        if (!mVisited.contains(modal)) {
            Settle(60);
            if (modal->isVisible())
                Visit(modal);
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
            else
                modal->close();
        } else {
            modal->hide();
        }
        mInTick = false;
    }

    // Lets the window's queued work run (never a timing check).
    static void Settle(int milliseconds)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < milliseconds) {
            QCoreApplication::processEvents();
            QThread::msleep(2);
        }
    }

    QMainWindow& mMain;
    TRunCommand mRun;
    QTimer mTimer;
    QList<QPointer<QWidget>> mVisited;
    QString mCommand;
    QString mLook;
    QString mFont;
    bool mInTick = false;
};

} // namespace ik::test
