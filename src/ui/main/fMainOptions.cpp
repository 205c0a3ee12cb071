// The commands of the options: Field Names, whose follow-up saves the
// collection and refreshes the quick-search field menu.
#include "ui/main/fMain.h"

#include "ui/main/cMainViews.h"
#include "ui/tools/fFieldNamesBase.h"

#include <QAction>

void TfmMain::CreateOptionsCommands()
{
    TMainViews* views = MainViews();
    if (!views)
        return;
    auto* fieldNames = new QAction(QStringLiteral("Field &Names..."), this);
    fieldNames->setObjectName(QStringLiteral("acFieldNames"));
    addAction(fieldNames);
    connect(fieldNames, &QAction::triggered, this, [views] { views->acFieldNamesExecute(); });
    TMainViewsHooks& hooks = views->Hooks();
    hooks.OpenFieldNames = [this] {
        return TfmFieldNamesBase::OpenForm(this, TListTypeSet{kListTypeMain, kListTypeSection});
    };
    hooks.SaveDatabase = [this] { SaveDatabase(); };
    hooks.InitQuickSearchFields = [this] { InitQuickSearchFields(); };
}
