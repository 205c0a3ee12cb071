#include "ui/common/GlobalModuleUi.h"

#include "global/dGlobalBase.h"
#include "services/FileUtils.h"
#include "services/ProductInfo.h"
#include "ui/common/fProcess.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QMessageBox>
#include <QPixmap>

namespace {
// The link message box: the message, a link to a help page, OK.
void ShowLinkMessage(const QString& title, const QString& message, const QString& linkText, const QString& link)
{
    QWidget* owner = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == QLatin1String("fmMain"))
            owner = widget;
    QMessageBox box(QMessageBox::Warning, title.isEmpty() ? ProductInfo::kProductTitle : title,
                    message.toHtmlEscaped().replace(QLatin1String("\n"), QLatin1String("<br>"))
                        + QStringLiteral("<br><br><a href=\"%1\">%2</a>").arg(link.toHtmlEscaped(),
                                                                               linkText.toHtmlEscaped()),
                    QMessageBox::Ok, owner ? owner : QApplication::activeWindow());
    box.setTextFormat(Qt::RichText);
    box.setTextInteractionFlags(Qt::TextBrowserInteraction);
    box.exec();
}
} // namespace

void InstallGlobalDialogs()
{
    TGlobalDialogs& dialogs = TdmGlobalBase::Dialogs();
    dialogs.showLinkMessage = ShowLinkMessage;
    dialogs.openDocument = [](const QString& address) { return OpenDocument(address); };
    InstallProcessWindow();
}

void SetTreeSortArrow(QAbstractItemModel* model, int fieldID, int columnIndex, bool ascending)
{
    if (!model)
        return;
    const QImage arrow = dmGlobal ? dmGlobal->SortArrow(ascending) : QImage();
    for (int column = 0; column < model->columnCount(); ++column) {
        if (model->headerData(column, Qt::Horizontal, Qt::DecorationRole).isValid())
            model->setHeaderData(column, Qt::Horizontal, QVariant(), Qt::DecorationRole);
        const QVariant tag = model->headerData(column, Qt::Horizontal, Qt::UserRole);
        const bool byField = fieldID >= 0 && tag.isValid() && tag.toInt() == fieldID;
        const bool byIndex = columnIndex >= 0 && column == columnIndex;
        if (byField || byIndex)
            model->setHeaderData(column, Qt::Horizontal, QPixmap::fromImage(arrow), Qt::DecorationRole);
    }
}
