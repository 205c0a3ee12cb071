/*
 * Builds a frameless dialog of fixed size from labels laid over a logo picture. The constructor
 * places the labels and connects the links; the version, the links and the title are filled in
 * each time the window is shown. OpenForm creates the window and hands it to RunModal, which owns
 * it until the modal loop ends. Clicks on the picture, the close mark and the left strip arrive
 * through the event filter, the links through their own signal.
 */
#include "ui/common/fAbout.h"

#include "services/FileUtils.h"
#include "services/ProductInfo.h"
#include "services/VersionInfo.h"
#include "services/dLocalisation.h"
#include "ui/common/ProductLogo.h"
#include "ui/common/cFormPlacement.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <memory>

namespace {
QLabel* WhiteLabel(QWidget* parent, const char* name, const QString& text)
{
    // The parent owns the label, and the transparent background lets the picture show through.
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    return label;
}

QString Link(const QString& url, const QString& caption)
{
    // Both values go in with one arg call, so a "%2" inside the address is not taken for a
    // placeholder. Escaping keeps a quote in the address from ending the attribute. The colour is
    // repeated here because rich text links do not take the label's own.
    return QStringLiteral("<a style=\"color: white;\" href=\"%1\">%2</a>").arg(url.toHtmlEscaped(), caption.toHtmlEscaped());
}
} // namespace

TfmAboutBase::TfmAboutBase(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("fmAbout"));
    siLang.AddText(QStringLiteral("IDS_0"), QStringLiteral("About "));
    siLang.Register(QStringLiteral("fmAbout"), &dmLocalisation().siLangDisp);
    // The fixed positions below count on this size; the close mark, for example, ends at 672 + 22
    // = 694, 6 pixels from the right edge.
    setFixedSize(700, 280);

    // Created first, so the labels made after it lie on top.
    imLogo = new QLabel(this);
    imLogo->setObjectName(QStringLiteral("imLogo"));
    imLogo->setGeometry(rect());
    imLogo->setScaledContents(true);
    imLogo->setPixmap(ProductLogoPixmap(size()));

    laLegal = WhiteLabel(this, "laLegal", ProductInfo::kLegalNotice);
    // The texts stand right of the picture's mark and below its name, never
    // over them; the legal line and the website link go below the mark.
    laLegal->move(20, 252);
    laSupport = WhiteLabel(this, "laSupport", QStringLiteral("For support please visit our Support Page:"));
    laSupport->move(218, 206);
    laSupportURL = WhiteLabel(this, "laSupportURL", QString());
    laSupportURL->move(218, 226);
    laVersion = WhiteLabel(this, "laVersion", QString());
    laVersion->move(218, 182);
    laWebsite1 = WhiteLabel(this, "laWebsite1", QStringLiteral("Visit our website"));
    laWebsite1->move(460, 252);
    imClosePanel = WhiteLabel(this, "imClosePanel", QStringLiteral("\u2715"));
    imClosePanel->setGeometry(672, 6, 22, 22);
    imClosePanel->setCursor(Qt::PointingHandCursor);
    // A label without text or picture: a clickable strip 40 pixels wide over the left of the logo,
    // which takes the clicks there instead of the logo.
    Image2 = new QLabel(this);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setGeometry(0, 0, 40, 280);
    Image2->setCursor(Qt::PointingHandCursor);
    laArch = WhiteLabel(this, "laArch", QStringLiteral("64-bit"));
    laArch->hide();

    for (QLabel* link : {laSupportURL, laWebsite1}) {
        link->setTextFormat(Qt::RichText);
        // Links are not set to open by themselves, so a click emits linkActivated and the handler
        // opens the address.
        link->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
        connect(link, &QLabel::linkActivated, this, [](const QString& url) { OpenDocument(url); });
    }
    // QLabel has no clicked signal, so mouse releases are caught by the filter. Labels not listed
    // here do not close the window when clicked.
    for (QLabel* clickable : {imLogo, imClosePanel, Image2})
        clickable->installEventFilter(this);
}

TfmAboutBase* TfmAboutBase::CreateInstance(QWidget* owner)
{
    // The owner is the popup parent: the window stays above it.
    return new TfmAboutBase(owner);
}

int TfmAboutBase::RunModal(TfmAboutBase* form)
{
    // Deletes the window when the modal loop returns, instead of leaving it to live as long as its
    // owner.
    const std::unique_ptr<TfmAboutBase> owned(form);
    TFormPlacement::CenterWithinOwner(owned.get(), owned->parentWidget());
    return owned->exec();
}

int TfmAboutBase::OpenForm(QWidget* owner)
{
    // CreateInstance is static, so this always builds the base class; TfmAbout needs its own pair
    // to build itself.
    return RunModal(CreateInstance(owner));
}

void TfmAboutBase::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TfmAboutBase::FormShow()
{
    setWindowTitle(siLang.GetText(QStringLiteral("IDS_0")) + ProductInfo::kProductTitle + QLatin1Char(' ')
                   + GetFullVersionString(true));
    // The whole version: the picture carries no number of its own.
    laVersion->setText(QStringLiteral("Version %1").arg(GetFullVersionString(true)));
    laArch->setVisible(true);
    laSupportURL->setText(Link(ProductInfo::kSupportPageUrl, ProductInfo::kSupportPageUrl));
    laWebsite1->setText(Link(ProductInfo::kHomePageUrl, QStringLiteral("Visit our website")));
    // Has to follow the new texts and come before the move below, which uses the version label's
    // width.
    for (QLabel* label : {laVersion, laSupportURL, laSupport, laLegal, laWebsite1, laArch})
        label->adjustSize();
    // A version label at 218 that is 100 wide has its right edge at 317, so the next label starts
    // at 325 on the same line.
    laArch->move(laVersion->geometry().right() + 8, laVersion->y());
}

bool TfmAboutBase::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        if (watched == imLogo || watched == imClosePanel) {
            // Closing ends the modal loop with the rejected result; the window is deleted only
            // after that, so this handler can still return normally.
            close();
            return true;
        }
        if (watched == Image2) {
            // Opens the product page and leaves the window open.
            OpenDocument(ProductInfo::kProductPageUrl);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

TfmAbout::TfmAbout(QWidget* owner)
    : TfmAboutBase(owner)
{
}

TfmAbout* TfmAbout::CreateInstance(QWidget* owner)
{
    return new TfmAbout(owner);
}

int TfmAbout::OpenForm(QWidget* owner)
{
    // Uses this class's CreateInstance, then the shared modal run, which takes ownership.
    return RunModal(CreateInstance(owner));
}
