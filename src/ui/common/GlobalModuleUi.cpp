/*
 * Hands the data module and the message windows the callbacks that open links, documents and help,
 * and gives list headers their sort arrow and windows their F1 help. The help callbacks look at
 * dmGlobal when they run, not when they are set up, so a request made while the module is absent
 * does nothing.
 */
#include "ui/common/GlobalModuleUi.h"

#include "global/dGlobalBase.h"
#include "services/FileUtils.h"
#include "services/ProductInfo.h"
#include "ui/common/fMessages.h"
#include "ui/common/fProcess.h"
#include "ui/common/fURLMessage.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QApplication>
#include <QPixmap>
#include <QShortcut>

namespace {
// The link message: the message, a link to a help page, OK; above the main window.
void ShowLinkMessage(const QString& title, const QString& message, const QString& linkText, const QString& link)
{
    // Without a top-level widget named fmMain the active window becomes the owner, and that may be
    // null.
    QWidget* owner = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == QLatin1String("fmMain"))
            owner = widget;
    TfmURLMessage::OpenForm(owner ? owner : QApplication::activeWindow(),
                            title.isEmpty() ? ProductInfo::kProductTitle : title, message, linkText, link, 0, -1);
}
} // namespace

void InstallGlobalDialogs()
{
    TGlobalDialogs& dialogs = TdmGlobalBase::Dialogs();
    dialogs.showLinkMessage = ShowLinkMessage;
    dialogs.openDocument = [](const QString& address) { return OpenDocument(address); };
    InstallProcessWindow();
    TfmMessages::SetHelpHandler([](const QString& topic) {
        if (dmGlobal)
            dmGlobal->ShowHelpTopic(topic, QString());
    });
}

void SetTreeSortArrow(QAbstractItemModel* model, int fieldID, int columnIndex, bool ascending)
{
    if (!model)
        return;
    // Without the module this is a null image, so old arrows are still cleared but no new one is
    // visible.
    const QImage arrow = dmGlobal ? dmGlobal->SortArrow(ascending) : QImage();
    for (int column = 0; column < model->columnCount(); ++column) {
        if (model->headerData(column, Qt::Horizontal, Qt::DecorationRole).isValid())
            model->setHeaderData(column, Qt::Horizontal, QVariant(), Qt::DecorationRole);
        const QVariant tag = model->headerData(column, Qt::Horizontal, Qt::UserRole);
        // An invalid tag would convert to 0 and match field 0, hence the isValid test.
        const bool byField = fieldID >= 0 && tag.isValid() && tag.toInt() == fieldID;
        const bool byIndex = columnIndex >= 0 && column == columnIndex;
        if (byField || byIndex)
            model->setHeaderData(column, Qt::Horizontal, QPixmap::fromImage(arrow), Qt::DecorationRole);
    }
}

void ConnectHelp(QWidget* window, QAbstractButton* button, const QString& topic)
{
    const auto show = [topic] {
        if (dmGlobal)
            dmGlobal->ShowHelpTopic(topic, QString());
    };
    if (button)
        QObject::connect(button, &QAbstractButton::clicked, window, show);
    // The window owns the shortcut. Call this once per window: with two F1 shortcuts in one window
    // Qt treats the key as ambiguous and activates neither.
    auto* helpKey = new QShortcut(QKeySequence(Qt::Key_F1), window);
    QObject::connect(helpKey, &QShortcut::activated, window, show);
}
