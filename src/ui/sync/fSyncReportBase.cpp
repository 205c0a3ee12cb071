/*
 * Builds the frame of a sync report and keeps its placement and column widths. The constructor
 * lays out caption and list, the subclass adds its own widgets and then the footer, and the first
 * show fetches the column captions and hands over to FirstShow. Closing the form by any button
 * saves the settings.
 */
#include "ui/sync/fSyncReportBase.h"

#include "global/dGlobalBase.h"
#include "ui/common/cAppFonts.h"
#include "ui/common/cFormPlacement.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

TfmSyncReportBase::TfmSyncReportBase(QWidget* owner, const QString& name, const QString& title,
                                     const QString& listCaption)
    : QDialog(owner)
{
    setObjectName(name);
    setWindowTitle(title);
    TAppFonts::SetFonts(this);
    mLayout = new QVBoxLayout(this);
    laListCaption = new QLabel(listCaption, this);
    laListCaption->setObjectName(QStringLiteral("laListCaption"));
    mLayout->addWidget(laListCaption);
    lvChanges = new QTreeView(this);
    lvChanges->setObjectName(QStringLiteral("lvChanges"));
    // The rows are a flat list, so no space is kept for expand marks; uniform heights let the view
    // measure one row instead of all of them.
    lvChanges->setRootIsDecorated(false);
    lvChanges->setUniformRowHeights(true);
    lvChanges->setSelectionMode(QAbstractItemView::SingleSelection);
    mLayout->addWidget(lvChanges, 1);
}

TfmSyncReportBase::~TfmSyncReportBase() = default;

// Call this after the subclass has put its own widgets in MainLayout, because the layout appends
// and the footer belongs at the bottom. Returns null when leadingCaption is empty. Cancel and Help
// are connected here; OK and the leading button are left for the subclass to connect.
QPushButton* TfmSyncReportBase::AddFooter(const QString& okCaption, const QString& leadingCaption,
                                          const QString& leadingName)
{
    pnStatusHint = new QLabel(this);
    pnStatusHint->setObjectName(QStringLiteral("pnStatusHint"));
    pnStatusHint->setWordWrap(true);
    mLayout->addWidget(pnStatusHint);

    auto* buttons = new QHBoxLayout;
    QPushButton* leading = nullptr;
    if (!leadingCaption.isEmpty()) {
        leading = new QPushButton(leadingCaption, this);
        leading->setObjectName(leadingName);
        buttons->addWidget(leading);
    }
    btHelp = new QPushButton(QStringLiteral("Help"), this);
    btHelp->setObjectName(QStringLiteral("btHelp"));
    btOk = new QPushButton(okCaption, this);
    btOk->setObjectName(QStringLiteral("btOk"));
    btOk->setDefault(true);
    btCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    buttons->addWidget(btHelp);
    buttons->addStretch(1);
    buttons->addWidget(btOk);
    buttons->addWidget(btCancel);
    mLayout->addLayout(buttons);
    resize(640, 420);

    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btHelp, &QPushButton::clicked, this, [] {
        if (dmGlobal)
            dmGlobal->ShowHelpTopic(QStringLiteral("tesselsync"), QString());
    });
    return leading;
}

void TfmSyncReportBase::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Show events can come again, for instance after the form was hidden, and FirstShow must not
    // run twice.
    if (mShown)
        return;
    mShown = true;
    // The product's columns, known once the form is whole.
    mCaptions = ColumnCaptions();
    FirstShow();
}

void TfmSyncReportBase::done(int result)
{
    // Accept and reject both end here, so a cancelled report keeps its placement and widths too.
    SaveSettings();
    QDialog::done(result);
}

void TfmSyncReportBase::LoadSettings()
{
    // Not called by this class itself: the subclass calls it once the list has its model, since a
    // view without columns has no widths to restore. The key pattern must stay the same as in
    // SaveSettings.
    const QString section = SettingsSection();
    TFormPlacement::RestorePlacement(this, section);
    TFormPlacement::RestoreColumnWidths(lvChanges, section, QStringLiteral("ChangesCol%1Width"));
}

void TfmSyncReportBase::SaveSettings()
{
    const QString section = SettingsSection();
    TFormPlacement::SavePlacement(this, section);
    TFormPlacement::SaveColumnWidths(lvChanges, section, QStringLiteral("ChangesCol%1Width"));
}
