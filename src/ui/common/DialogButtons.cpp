/*
 * Makes push buttons that close a dialog with a modal result, and gives small dialogs their frame,
 * fonts and skin. The message button set is built from the single-button routine; OK lies exactly
 * under Yes and Cancel under No, so only one of each pair can be of use at a time.
 */
#include "ui/common/DialogButtons.h"

#include "services/MessageDialogs.h"
#include "ui/common/cAppFonts.h"
#include "ui/common/cAppSkins.h"

#include <QDialog>
#include <QPushButton>

QPushButton* AddResultButton(QDialog* dialog, const char* objectName, const QString& text, int result)
{
    auto* button = new QPushButton(text, dialog);
    button->setObjectName(QString::fromLatin1(objectName));
    // Push buttons inside a QDialog are auto-default otherwise, and Enter could then press one of
    // them.
    button->setAutoDefault(false);
    QObject::connect(button, &QPushButton::clicked, dialog, [dialog, result] { dialog->done(result); });
    return button;
}

TMessageButtonSet AddMessageButtons(QDialog* dialog, int firstLeft, int secondLeft, int top)
{
    const TMessageButtonSet set{AddResultButton(dialog, "btOK", QStringLiteral("OK"), mrOk),
                                AddResultButton(dialog, "btCancel", QStringLiteral("Cancel"), mrCancel),
                                AddResultButton(dialog, "btYes", QStringLiteral("Yes"), mrYes),
                                AddResultButton(dialog, "btNo", QStringLiteral("No"), mrNo)};
    set.ok->setGeometry(firstLeft, top, 75, 25);
    set.yes->setGeometry(firstLeft, top, 75, 25);
    set.cancel->setGeometry(secondLeft, top, 75, 25);
    set.no->setGeometry(secondLeft, top, 75, 25);
    return set;
}

void PrepareSmallDialog(QDialog* dialog)
{
    // Qt hides a visible window when its flags change, so this belongs before the dialog is shown.
    dialog->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    TAppFonts::SetFonts(dialog);
    TAppSkins::ApplySkin(dialog);
}
