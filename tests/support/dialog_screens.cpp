// Pictures of the program's small dialogs in each look (dark, light,
// system), for a person to look at: scripts/screenshots.sh runs it under a
// virtual X server. Writes <folder>/dialog-<look>.png and phrase-<look>.png.
#include "services/cComicPrefs.h"
#include "ui/common/cAppSkins.h"
#include "ui/common/fCapLine.h"
#include "ui/common/fURLMessage.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPixmap>
#include <QScreen>
#include <QTextStream>
#include <QThread>
#include <memory>

namespace {

// Shows the window and handles events for at least 20 x 10 ms, because showing and painting under
// an X server take several round trips. The window stays open afterwards; the caller owns it and
// ends it.
QPixmap Shoot(QWidget* window)
{
    window->show();
    window->raise();
    for (int i = 0; i < 20; ++i) {
        QApplication::processEvents();
        QThread::msleep(10);
    }
    // The screen's picture of the window shows what the server drew.
    if (QScreen* screen = window->screen()) {
        const QPixmap shot = screen->grabWindow(window->winId());
        // A platform that cannot grab from the screen gives a null pixmap; the widget then paints
        // itself into the picture instead.
        if (!shot.isNull())
            return shot;
    }
    return window->grab();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QDir().mkpath(folder);
    // Prefs is used in the loop below, so the preferences have to exist first.
    CreateGlobalPrefs();
    const struct {
        int type;
        const char* name;
    } looks[] = {{kSkinDark, "dark"}, {kSkinLight, "light"}, {kSkinSystem, "system"}};
    QTextStream out(stdout);
    for (const auto& look : looks) {
        // The look is set before the dialogs are created, and both are made anew in each pass, so
        // nothing built under the previous look is carried over.
        Prefs->SetSkinType(look.type);

        std::unique_ptr<TfmURLMessage> message(TfmURLMessage::CreateInstance(nullptr));
        message->mCaption = QStringLiteral("Connection problem");
        message->mMessage = QStringLiteral("The online database could not be reached. Check your internet "
                                           "connection and try again.");
        message->mURLCaption = QStringLiteral("Open the service status page");
        message->mURL = QStringLiteral("https://example.invalid/status");
        message->mFlags = 1;
        message->mWidth = 360;
        const QString messageFile = folder + QStringLiteral("/dialog-%1.png").arg(QLatin1String(look.name));
        // Shoot shows the dialog, so its texts, flags and width are all filled in before this
        // call.
        Shoot(message.get()).save(messageFile, "PNG");
        out << messageFile << "\n";

        std::unique_ptr<TfmCapLine> phrase(TfmCapLine::CreateInstance(nullptr));
        phrase->edText->setText(QStringLiteral("iZombie"));
        phrase->ckExactCopyAtStart->setChecked(true);
        const QString phraseFile = folder + QStringLiteral("/phrase-%1.png").arg(QLatin1String(look.name));
        Shoot(phrase.get()).save(phraseFile, "PNG");
        out << phraseFile << "\n";
    }
    // The dialogs are gone by now, as their pointers end with each pass, so none of them outlives
    // the preferences.
    AbandonGlobalPrefs();
    return 0;
}
