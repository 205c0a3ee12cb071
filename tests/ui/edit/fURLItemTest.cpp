// The link dialogs: the type choice (none for web links, none chosen for a
// type the dialog does not offer, both kept), OK and Next with empty
// fields, and Cancel leaving the link as it was.
#include "ComicEditTestFixtures.h"

#include "model/cURLItem.h"
#include "ui/edit/fURLItem.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

using namespace ik::test;

namespace {

// Edits a single link in the comic link dialog and checks what is written back to it. Link builds
// a filled link of a given type, and Open shows the dialog for it in add or edit mode and runs the
// test's action there. The action ends the dialog with OK or Cancel; after that the test reads the
// link itself. The dialog works on the caller's object, so the link must outlive the call to Open.
class URLItemTest : public ComicEditTest {
protected:
    // Opens the comic link dialog for the link in the mode; the action ends it.
    void Open(TTypedURLItem& link, TItemEntryMode mode, std::function<void(TfmComicURLItem&)> action)
    {
        // Set by the handler, so a dialog that never appeared fails the test instead of passing
        // without running the action.
        bool shown = false;
        WhenModal<TfmComicURLItem>([&shown, action](TfmComicURLItem* form) {
            shown = true;
            action(*form);
            // Closes a dialog that the action left open, which would otherwise keep the call below
            // from returning.
            if (form->isVisible())
                form->btCancelClick();
        });
        TfmDataItemBase::OpenFormCallbackMode(
            TfmDataItemBase::FormClass<TfmComicURLItem>(), nullptr, mode,
            [&link](TGetAction action, TDataItem*& item, bool& next, bool& previous) {
                // Hands out the link for the start and null for every other action, so there is no
                // second item to step to. Next is still reported as possible, which lets the tests
                // see when the dialog itself disables it.
                item = action == gaStart ? &link : nullptr;
                next = true;
                previous = false;
            });
        EXPECT_TRUE(shown);
    }
    std::unique_ptr<TTypedURLItem> Link(const QString& type)
    {
        auto link = std::make_unique<TTypedURLItem>(nullptr, nullptr);
        link->SetDescription(QStringLiteral("Desc"));
        link->SetURL(QStringLiteral("https://example.org/x"));
        link->SetURLType(type);
        return link;
    }
};

} // namespace

// Each case gives the type on entry, whether the choice is shown, the index chosen at first, an
// optional pick and the type stored by OK. Audio Book starts at -1 and is stored unchanged unless
// something is picked; picking Movie replaces it.
TEST_F(URLItemTest, TypesTheDialogDoesNotOfferAreKept)
{
    struct TCase {
        QString type;
        bool choiceShown;
        int chosen;
        QString pick;
        QString stored;
    } cases[] = {
        {QStringLiteral("URL"), false, -1, QString(), QStringLiteral("URL")},
        {QStringLiteral("Audio Book"), true, -1, QString(), QStringLiteral("Audio Book")},
        {QStringLiteral("Audio Book"), true, -1, QStringLiteral("Movie"), QStringLiteral("Movie")},
        {QStringLiteral("Image"), true, 0, QString(), QStringLiteral("Image")},
        {QStringLiteral("Other"), true, 2, QStringLiteral("Image"), QStringLiteral("Image")},
    };
    for (const TCase& each : cases) {
        SCOPED_TRACE((each.type + QLatin1Char('>') + each.pick).toStdString());
        auto link = Link(each.type);
        Open(*link, emEdit, [&each](TfmComicURLItem& form) {
            EXPECT_EQ(!form.rgType->isHidden(), each.choiceShown);
            EXPECT_EQ(form.TypeIndex(), each.chosen);
            // Looks the index up in the dialog's own type list, so the cases can name types
            // instead of positions.
            if (!each.pick.isEmpty())
                form.SetTypeIndex(int(form.TypeValues().indexOf(each.pick)));
            form.edDescription->setText(QStringLiteral("Changed"));
            form.btOkClick();
        });
        EXPECT_EQ(link->URLType(), each.stored);
        EXPECT_EQ(link->Description(), QStringLiteral("Changed"));
    }
}

// Clears the two fields one at a time and restores each before the next, so each is shown to
// disable OK on its own.
TEST_F(URLItemTest, EmptyFieldsDisableOkAndInAddModeNext)
{
    for (TItemEntryMode mode : {emAdd, emEdit}) {
        auto link = Link(QStringLiteral("Image"));
        Open(*link, mode, [mode](TfmComicURLItem& form) {
            EXPECT_TRUE(form.btOK->isEnabled());
            for (QLineEdit* edit : {form.edDescription, form.edURL}) {
                const QString kept = edit->text();
                edit->clear();
                EXPECT_FALSE(form.btOK->isEnabled());
                // An empty field disables Next together with OK when adding; when editing, Next
                // stays enabled.
                EXPECT_EQ(form.btNext->isEnabled(), mode != emAdd);
                edit->setText(kept);
                EXPECT_TRUE(form.btOK->isEnabled());
            }
            EXPECT_FALSE(form.btNext->isHidden());
            form.btCancelClick();
        });
    }
}

// Changes all three properties before cancelling, so writing back any one of them early would be
// noticed.
TEST_F(URLItemTest, CancelLeavesTheLinkUnchanged)
{
    auto link = Link(QStringLiteral("Other"));
    Open(*link, emEdit, [](TfmComicURLItem& form) {
        form.edDescription->setText(QStringLiteral("Nope"));
        form.edURL->setText(QStringLiteral("/tmp/x"));
        // Other stands at index 2, so index 1 is a real change of type.
        form.SetTypeIndex(1);
        form.btCancelClick();
    });
    EXPECT_EQ(link->Description(), QStringLiteral("Desc"));
    EXPECT_EQ(link->URL(), QStringLiteral("https://example.org/x"));
    EXPECT_EQ(link->URLType(), QStringLiteral("Other"));
}

// The caption is built from type and description and must follow the typing at once, before
// anything is stored in the link.
TEST_F(URLItemTest, TheCaptionShowsTheChosenTypeAndTheDescription)
{
    auto link = Link(QStringLiteral("Movie"));
    Open(*link, emEdit, [](TfmComicURLItem& form) {
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Movie: Desc"));
        form.edDescription->setText(QStringLiteral("Trailer"));
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Movie: Trailer"));
        form.btCancelClick();
    });
}
