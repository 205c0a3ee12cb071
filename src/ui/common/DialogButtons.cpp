#include "ui/common/DialogButtons.h"

#include "ui/common/cAppFonts.h"
#include "ui/common/cAppSkins.h"

#include <QDialog>
#include <QPushButton>
#include <cmath>

QPushButton* AddResultButton(QDialog* dialog, const char* objectName, const QString& text, int result)
{
    auto* button = new QPushButton(text, dialog);
    button->setObjectName(QString::fromLatin1(objectName));
    button->setAutoDefault(false);
    QObject::connect(button, &QPushButton::clicked, dialog, [dialog, result] { dialog->done(result); });
    return button;
}

int DesignToScreen(const QWidget* widget, int designPixels)
{
    const int dpi = widget ? widget->logicalDpiY() : 96;
    return static_cast<int>(std::lround(designPixels * dpi / 96.0));
}

void PrepareSmallDialog(QDialog* dialog)
{
    dialog->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    TAppFonts::SetFonts(dialog);
    TAppSkins::ApplySkin(dialog);
}
