// Template menus and combo boxes: which templates a use lists, the tags the
// entries carry, and what is checked or selected.
#include "ui/common/TemplateMenus.h"

#include "model/cTemplate.h"
#include "platform/registry/Registry.h"
#include "services/cComicPrefs.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

class TemplateMenus : public ::testing::Test {
protected:
    void SetUp() override
    {
        CreateGlobalPrefs();
        folder = dir.path() + "/";
        // Sorted: Alpha (0), Beta (1), Custom (2), Loud (3), Print (4), Stories (5).
        Cti("a", "Comic", "Alpha", "view");
        Cti("b", "Comic", "Beta", "view");
        Cti("c", "Comic", "Custom", "view");
        Cti("loud", "COMIC", "Loud", "view");
        Cti("p", "Comic", "Print", "print");
        Cti("s", "Comic", "Stories", "view", 4);
        Csi("b1", "b.cti", "Second");
        Csi("b2", "b.cti", "First");
        Csi("c1", "c.cti", "Only");
        list.Init("Comic", folder, QString());
    }
    void TearDown() override { FreeGlobalPrefs(); }

    void Cti(const QString& name, const QByteArray& product, const QByteArray& description, const QByteArray& type,
             int itemType = 2)
    {
        WriteFile(folder + name + ".cti", "<t><product>" + product + "</product><description>" + description +
                                              "</description><filename>" + name.toUtf8() + ".xsl</filename>" +
                                              "<template_type>" + type + "</template_type><item_type>" +
                                              QByteArray::number(itemType) + "</item_type></t>");
    }
    void Csi(const QString& css, const QByteArray& cti, const QByteArray& description)
    {
        WriteFile(folder + css + ".csi", "<s><templatefilename>" + cti + "</templatefilename><filename>" +
                                             css.toUtf8() + ".css</filename><description>" + description +
                                             "</description></s>");
        WriteFile(folder + css + ".css", "");
    }

    QTemporaryDir dir;
    QString folder;
    TTemplateList list;
};

QStringList Entries(const QMenu& menu)
{
    QStringList result;
    for (QAction* action : menu.actions()) {
        QString text = action->text() + "=" + QString::number(action->data().toInt()) +
                       (action->isChecked() ? "*" : "");
        if (QMenu* sub = action->menu())
            text += " [" + Entries(*sub).join(", ") + "]";
        result << text;
    }
    return result;
}

} // namespace

TEST_F(TemplateMenus, MenuListsTheUsesTemplatesWithTags)
{
    QMenu menu;
    std::vector<int> clicked;
    const TTemplate* beta = list.getTemplateByName("b.cti");
    FillTemplateMenu(&menu, list, {"Comic", "view", 2, {}}, beta, beta->mStyleSheetList.getItem(1),
                     [&clicked](int tag) { clicked.push_back(tag); });
    // Looks are in description order; a template with one look is a plain
    // entry; the capitalised product, the print type and stories are out.
    EXPECT_EQ(Entries(menu),
              (QStringList{"Alpha=0", "Beta=1000* [First=1000, Second=1001*]", "Custom=2000"}));
    menu.actions().at(1)->menu()->actions().at(0)->trigger();
    menu.actions().at(2)->trigger();
    EXPECT_EQ(clicked, (std::vector<int>{1000, 2000}));

    // The tags switch the use as the handlers do.
    list.SwitchDetailsTemplate(1001 / 1000, 1001 % 1000);
    EXPECT_EQ(list.DetailsViewCSSFileName(), "b1.css");
    list.SwitchDetailsTemplate(0, 0);
    EXPECT_EQ(list.DetailsViewCSSFileName(), "b1.css") << "a template without looks keeps the look";

    // A generated custom template can be left out; refilling replaces.
    FillTemplateMenu(&menu, list, {"Comic", "view", 2, "c.xsl"}, nullptr, nullptr, [](int) {});
    EXPECT_EQ(Entries(menu), (QStringList{"Alpha=0", "Beta=1000 [First=1000, Second=1001]"}));
    FillTemplateMenu(&menu, list, {"Comic", "view", 4, {}}, nullptr, nullptr, [](int) {});
    EXPECT_EQ(Entries(menu), (QStringList{"Stories=5000"}));
}

TEST_F(TemplateMenus, ComboNumbersLooksAndSelectsByName)
{
    QComboBox combo;
    FillTemplateCombo(&combo, list, {"Comic", "view", 2, {}}, "b.cti", "b1.css");
    QStringList items;
    for (int i = 0; i < combo.count(); ++i)
        items << combo.itemText(i) + "=" + QString::number(combo.itemData(i).toInt());
    EXPECT_EQ(items, (QStringList{"Alpha=0", "1 : Beta - First=1", "2 : Beta - Second=1", "1 : Custom - Only=2"}));
    EXPECT_EQ(combo.currentIndex(), 2);

    // No match keeps the index it had.
    FillTemplateCombo(&combo, list, {"Comic", "view", 2, {}}, "gone.cti", "");
    EXPECT_EQ(combo.currentIndex(), 2);
    FillTemplateCombo(&combo, list, {"Comic", "view", 2, {}}, "a.cti", "");
    EXPECT_EQ(combo.currentIndex(), 0);
}

// A template saved elsewhere reads the list again and moves the others: an
// entry made before still chooses its own template and look, one whose
// template is gone chooses nothing, and a stored choice of another use's
// template (a print template for the details page) is never taken.
TEST_F(TemplateMenus, EntriesChooseTheirTemplateAfterTheListIsReadAgain)
{
    QMenu menu;
    std::vector<int> clicked;
    FillTemplateMenu(&menu, list, {"Comic", "view", 2, {}}, nullptr, nullptr,
                     [&clicked](int tag) { clicked.push_back(tag); });
    QAction* second = menu.actions().at(1)->menu()->actions().at(1); // Beta, Second
    QAction* custom = menu.actions().at(2);

    // "Aardvark" sorts first: every other template moves one place on.
    Cti("aa", "Comic", "Aardvark", "view");
    QFile::remove(folder + "c.cti");
    list.Init("Comic", folder, QString());
    second->trigger();
    custom->trigger();
    ASSERT_EQ(clicked, (std::vector<int>{2001})) << "Beta is now the third; Custom is gone";
    list.SwitchDetailsTemplate(clicked[0] / 1000, clicked[0] % 1000);
    EXPECT_EQ(list.DetailsViewTemplate()->mDescription, "Beta");
    EXPECT_EQ(list.DetailsViewCSSFileName(), "b1.css");

    // A position that now holds the print template changes nothing.
    const int print = list.IndexOf(list.getTemplateByName("p.cti"));
    list.SwitchDetailsTemplate(print, 0);
    EXPECT_EQ(list.DetailsViewTemplate()->mDescription, "Beta");
    // Nor does a stored choice of it, after a restart.
    Prefs->Ini().WriteString("XSL", "Details View Template", "p.cti");
    list.Init("Comic", folder, QString());
    EXPECT_TRUE(list.DetailsViewTemplate() == nullptr || list.DetailsViewTemplate()->mTemplateType == "view");
}
