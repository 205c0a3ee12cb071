/*
 * Turns image files picked in one dialog into link rows on the screen, one row per file. The rows
 * are the screen's own copies, so the item itself is untouched here.
 */
#include "ui/edit/fBookItemBase.h"

#include "model/cURLItem.h"
#include "services/cVellorPrefs.h"
#include "ui/common/DialogUtils.h"
#include "ui/edit/fDataItemImages.h"

#include <QApplication>
#include <QFileInfo>

void TfmBookItemBase::AddLocalImageFile()
{
    AddImageFile(QStringLiteral("Image"));
}

void TfmBookItemBase::AddImageFile(const QString& urlType)
{
    TFileDialogData dialog;
    dialog.mFilter = FileDialogFilterStringForImages();
    dialog.mInitialDir = Prefs ? Prefs->CurrentImageFolder() : QString();
    dialog.mAllowMultiSelect = true;
    // A FileDialog hook set in the services replaces the standard dialog; a refusal or an empty
    // choice leaves the stored folder as it was.
    const auto& run = EditImageServices().FileDialog;
    if (!(run ? run(dialog, this) : ExecuteFileDialog(dialog, this)) || dialog.mFiles.isEmpty())
        return;
    QApplication::setOverrideCursor(Qt::BusyCursor);
    for (const QString& file : dialog.mFiles) {
        std::unique_ptr<TTypedURLItem> link = CreateURLItem();
        link->SetURL(file);
        link->SetURLType(urlType);
        link->SetDescription(QFileInfo(file).fileName());
        AddURLToListView(std::move(link));
    }
    if (Prefs)
        Prefs->SetCurrentImageFolder(QFileInfo(dialog.mFiles.first()).absolutePath() + QLatin1Char('/'));
    QApplication::restoreOverrideCursor();
}
