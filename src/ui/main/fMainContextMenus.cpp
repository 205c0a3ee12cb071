// The context menus of the views: the item menu of the list, the thumbnails,
// the cover flow and the cards, and the folder menus of the list and the
// folder tree. They hold the window's own commands, so what a menu entry
// does is what the same command does from the main menu or its key.
#include "ui/main/fMain.h"

#include "model/cData.h"
#include "services/MessageDialogs.h"

#include <QAction>
#include <QMenu>

namespace {

// Entries of a menu: a command's name, "-" for a separator, or a sub-menu's
// name prefixed with ">".
using TMenuEntries = std::initializer_list<const char*>;

constexpr TMenuEntries kItemMenu = {
    "acEditItem", "acBatchEdit", "acDuplicateItem", "acRemoveItem", "-",
    "cmdFindCover", "-",
    ">subContextStatus", ">cmdChangeCollection", "-",
    "acLoanItem", "acReturnItem", "-",
    "acUpdateByQuerying", "cmdUpdateFromComicValues", "cmdUpdateKeyInfo", "cmdMatchSelectedIssues",
    "cmdUnMatchIssues", "cmdLinkOtherVariant", "cmdMergeIntoTPB", "acSubmitToQZ", "-",
    "acSelectAll"};

constexpr TMenuEntries kStatusMoves = {"cmdToNotInCollection", "cmdToWish", "cmdToHave",
                                       "cmdToForSale", "cmdToOnOrder", "cmdToSold"};

} // namespace

void TfmMain::CreateContextMenuCommands()
{
    // The status moves of the selection and the cover search; a command
    // another part of the window made already stays its own.
    const struct {
        const char* name;
        const char* caption;
        void (TfmMainBase::*run)();
    } commands[] = {
        {"cmdToNotInCollection", "Add to Not In Collection", &TfmMainBase::cmdToNotInCollectionClick},
        {"cmdToWish", "Add to Wishlist", &TfmMainBase::cmdToWishClick},
        {"cmdToHave", "Add to Collection", &TfmMainBase::cmdToHaveClick},
        {"cmdToForSale", "Add to For Sale", &TfmMainBase::cmdToForSaleClick},
        {"cmdToOnOrder", "Add to On Order", &TfmMainBase::cmdToOnOrderClick},
        {"cmdToSold", "Add to Sold", &TfmMainBase::cmdToSoldClick},
    };
    for (const auto& command : commands) {
        if (findChild<QAction*>(QString::fromLatin1(command.name)))
            continue;
        auto* action = new QAction(QString::fromLatin1(command.caption), this);
        action->setObjectName(QString::fromLatin1(command.name));
        addAction(action);
        auto run = command.run;
        connect(action, &QAction::triggered, this, [this, run] { (this->*run)(); });
    }
    if (!findChild<QAction*>(QStringLiteral("cmdFindCover"))) {
        auto* search = new QAction(QStringLiteral("Search Cover"), this);
        search->setObjectName(QStringLiteral("cmdFindCover"));
        addAction(search);
        connect(search, &QAction::triggered, this, [this] { SearchCover(GetFindCoverCaption()); });
    }
}

void TfmMain::BuildContextMenus()
{
    const auto menuNamed = [this](const QString& name, const QString& title = {}) {
        auto* menu = findChild<QMenu*>(name);
        if (!menu) {
            menu = new QMenu(title, this);
            menu->setObjectName(name);
        }
        menu->clear();
        return menu;
    };
    const auto fill = [this](QMenu* menu, const TMenuEntries& entries) {
        for (const char* entry : entries) {
            const QString name = QString::fromLatin1(entry);
            if (name == QLatin1String("-")) {
                menu->addSeparator();
            } else if (name.startsWith(QLatin1Char('>'))) {
                if (auto* sub = findChild<QMenu*>(name.mid(1)))
                    menu->addMenu(sub);
            } else if (QAction* action = Command(name)) {
                menu->addAction(action);
            }
        }
    };
    QMenu* status = menuNamed(QStringLiteral("subContextStatus"), QStringLiteral("Collection Status"));
    fill(status, kStatusMoves);
    // The thumbnails, the cover flow and the cards share the list's item menu.
    fill(menuNamed(QStringLiteral("pmListListItem")), kItemMenu);
    QMenu* thumbs = menuNamed(QStringLiteral("pmThumbView"));
    fill(thumbs, kItemMenu);
    thumbs->addSeparator();
    fill(thumbs, {"acThumbSizeIncrease", "acThumbSizeDecrease", "acThumbRegenerate"});
    fill(menuNamed(QStringLiteral("pmListLookupItem")),
         {"cmdEditLookupItemFromList", "cmdManageLookupListFromList", "cmdMarkCompleted"});
    fill(menuNamed(QStringLiteral("pmTreeLookupItem")),
         {"cmdEditLookupItemFromTree", "cmdManageLookupListFromTree", "cmdMarkCompleted"});
}
