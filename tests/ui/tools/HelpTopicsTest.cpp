// The tool windows' help: their Help button and F1 open each window's own
// topic of the online manual.
#include "ToolsFixtures.h"

#include "global/dGlobal.h"
#include "services/DateUtils.h"
#include "storage/dBookBase.h"
#include "ui/tools/fFieldNamesBase.h"
#include "ui/tools/fOptions.h"
#include "ui/tools/fRepairFilesWizard.h"
#include "ui/tools/fStats.h"
#include "ui/tools/fUserDefinedFields.h"

#include <QPushButton>
#include <QTest>

#include <functional>
#include <memory>

using namespace ik::test;

namespace {

// Runs five tool windows through the same steps: build, show, activate, click btHelp where there
// is one, press F1, then check the recorded addresses. The fixture replaces the shared
// openDocument hook with one that appends the address to opened, so the checks read that list. The
// case table supplies a factory, whether a button is expected, and the topic that must end the
// address.
class HelpTopicsTest : public ToolsTest {
protected:
    void SetUp() override
    {
        ToolsTest::SetUp();
        ComicPrefs->SetLastCurrenciesRefresh(NowDateTime()); // no currency download
        // Returning true tells the caller that the document was opened.
        TdmGlobalBase::Dialogs().openDocument = [this](const QString& address) {
            opened << address;
            return true;
        };
    }
    void TearDown() override
    {
        // The hook captures this fixture, so the shared dialogs go back to their defaults before
        // the fixture is destroyed.
        TdmGlobalBase::Dialogs() = TGlobalDialogs();
        ToolsTest::TearDown();
    }

    TdmBookBase book;
    TdmGlobal module{nullptr};
    QStringList opened;
};

TEST_F(HelpTopicsTest, HelpAndF1OpenEachWindowsTopic)
{
    ShowAll();
    struct Case {
        const char* window;
        std::function<std::unique_ptr<QWidget>()> make;
        bool hasButton;
        QString topic;
    };
    // The factories capture this set by reference, so it has to outlive the loop that calls them.
    const TListTypeSet lists{kListTypeMain, kListTypeSection};
    const Case cases[] = {
        {"field names", [&] { return std::unique_ptr<QWidget>(TfmFieldNamesBase::CreateInstance(nullptr, lists)); },
         true, QStringLiteral("Field_Names")},
        {"user-defined fields",
         [&] { return std::unique_ptr<QWidget>(TfmUserDefinedFields::CreateInstance(nullptr, lists)); }, true,
         QStringLiteral("user-defined-fields")},
        {"options", [] { return std::unique_ptr<QWidget>(TfmOptions::CreateInstance(nullptr)); }, false,
         QStringLiteral("options-screen")},
        {"repair wizard", [this] { return std::make_unique<TfmRepairFilesWizardComic>(nullptr, *root); }, true,
         QStringLiteral("Update_Image_Links")},
        {"statistics",
         [this] {
             auto stats = std::make_unique<TfmStats>(nullptr, *root);
             stats->Prepare({});
             return std::unique_ptr<QWidget>(std::move(stats));
         },
         false, QStringLiteral("database_totals")},
    };
    for (const Case& c : cases) {
        opened.clear();
        const std::unique_ptr<QWidget> window = c.make();
        window->show();
        window->activateWindow();
        // The key press needs an active window, so the test stops here if activation takes over
        // two seconds.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), 2000)) << c.window;
        auto* button = window->findChild<QPushButton*>(QStringLiteral("btHelp"));
        // Checked both ways: a missing button fails, and so does one that was not expected.
        ASSERT_EQ(button != nullptr, c.hasButton) << c.window;
        if (button)
            QTest::mouseClick(button, Qt::LeftButton);
        QTest::keyClick(window.get(), Qt::Key_F1);
        // Click and F1 give one address each: two with a button, one without.
        ASSERT_EQ(opened.size(), c.hasButton ? 2 : 1) << c.window << ": " << opened.join('|').toStdString();
        for (const QString& address : opened)
            EXPECT_TRUE(address.endsWith(QStringLiteral("/topic/") + c.topic)) << c.window << ": "
                                                                               << address.toStdString();
        window->close();
    }
}

} // namespace
