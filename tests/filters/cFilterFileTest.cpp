/*
 * Checks that a filter list survives the trip to its XML file and back, and that bad input costs
 * no more than it must. The tests share one path inside a temporary directory: Write puts raw
 * bytes there, Read fetches them back, and the list or manager under test loads or saves the same
 * place. The first test builds a condition tree in memory, saves it, loads it into a second list
 * and compares the two. The others feed hand-made XML and look at what was kept, what was dropped
 * and what was reported.
 */
#include "filters/cFilterManager.h"

#include "filters/FilterCollection.h"
#include "filters/cValueConditions.h"
#include "services/FormatSettings.h"
#include "support/EntityXml.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace ik::test;

namespace {

// GoogleTest builds a new fixture object for each test, so no test sees a file or a collection
// item left by another.
class FilterFileTest : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so no test runs without a usable
    // directory.
    void SetUp() override { ASSERT_TRUE(mDir.isValid()); }
    QString Path() const { return mDir.filePath(QStringLiteral("filters.xml")); }
    // Opening with WriteOnly truncates, so a second Write replaces the earlier content. The file
    // is closed when it goes out of scope, which flushes the bytes before a load reads them. A
    // failed open ends only this helper, not the calling test.
    void Write(const QByteArray& text)
    {
        QFile file(Path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    // The bytes come back unconverted, byte order mark included. A file that cannot be opened
    // gives an empty array, just like an empty file.
    QByteArray Read()
    {
        QFile file(Path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The index counts direct children of the root, and that child must be a leaf because the
    // static_cast is unchecked. A condition of another type gives null, which the callers
    // dereference, so T has to match the order in which the tree was built.
    template <typename T> T* LeafCondition(TFilter* filter, int index)
    {
        return dynamic_cast<T*>(static_cast<TLeafNode*>(filter->RootNode()->getChildNode(index))->Condition());
    }

    FilterCollection mCollection;
    // Deletes the directory with everything in it when the fixture goes, including the ".damaged"
    // files written beside the original.
    QTemporaryDir mDir;
};

// The order of the AddChildNode calls fixes the indexes used further down: 0 text, 1 group, 2
// price, 3 ISBN, 4 format, 5 pages, 6 store.
TEST_F(FilterFileTest, SavedFiltersReadBackTheSame)
{
    TFilterList list;
    TFilter* first = list.AddNewFilter();
    first->SetCaseSensitive(true);
    TOperatorNode* root = first->RootNode();
    auto text = std::make_unique<TStringCondition>(fSeries, QString(), kListTypeMain);
    // "]]>" ends a CDATA section and may not stand raw in XML text, so this value comes back whole
    // only if the writer handles it.
    text->Init(scContains, QStringLiteral("a ]]> b"));
    root->AddChildNode(std::make_unique<TLeafNode>(std::move(text)));
    auto group = std::make_unique<TOperatorNode>(otOR);
    group->SetIsNot(true);
    auto read = std::make_unique<TBoolCondition>(fRead, QString(), kListTypeMain);
    // 2 is a state of its own beside 0 and 1; it is also what an unreadable bool1 becomes in the
    // next test. It has to survive saving.
    read->Init(bcNotEqual, 2);
    group->AddChildNode(std::make_unique<TLeafNode>(std::move(read)));
    auto date = std::make_unique<TDateCondition>(fPurchaseDate, QString(), kListTypeMain);
    // The empty date is written as an ordinary date, 1899-12-29, and must read back as the same
    // constant.
    date->Init(dcLessEqual, kEmptyConditionDate);
    group->AddChildNode(std::make_unique<TLeafNode>(std::move(date)));
    root->AddChildNode(std::move(group));
    auto price = std::make_unique<TFloatCondition>(fPurchasePrice, QString(), kListTypeMain);
    // 0.1 has no exact binary form. The exact comparison below holds only if the text in the file
    // converts back to the very same double.
    price->Init(fcGreater, 0.1);
    root->AddChildNode(std::make_unique<TLeafNode>(std::move(price)));
    auto isbn = std::make_unique<TISBNCondition>(fISBN, QString(), kListTypeMain);
    isbn->Init(isbncStartsWith, QStringLiteral("978"));
    root->AddChildNode(std::make_unique<TLeafNode>(std::move(isbn)));
    auto format = std::make_unique<TEnumCondition>(fFormat, QString(), kListTypeMain);
    format->Init(ecNotEqual, 1);
    root->AddChildNode(std::make_unique<TLeafNode>(std::move(format)));
    auto pages = std::make_unique<TIntegerCondition>(fPages, QStringLiteral("Gone"), kListTypeSection);
    pages->Init(icGreater, 20);
    pages->SetFieldID(998);
    root->AddChildNode(std::make_unique<TLeafNode>(std::move(pages)));
    TLookupItem* fair = mCollection.root.mStores->AddItemByName(QStringLiteral("Fair"), true);
    auto store = std::make_unique<TLookupCondition>(fStore, QString(), kListTypeMain);
    // The text stays empty and only the ID is set, so the "Fair" expected after loading has to
    // come from the lookup item.
    store->Init(lcNotEqual, QString());
    store->SetLookupItemID(fair->Id());
    root->AddChildNode(std::make_unique<TLeafNode>(std::move(store)));
    TFilter* second = list.AddNewFilter();
    // The two active filters are set crosswise, main to the second and MCE to the first, so mixing
    // them up on saving or loading would show.
    list.SetActiveMainFilter(second);
    list.SetActiveMCEFilter(first);

    // The decimal separator of the user never reaches the file.
    TFormatSettings saved = AppFormatSettings();
    // The comma stays in force until after the load, so both writing and reading are tested under
    // it.
    AppFormatSettings().decimalSeparator = QLatin1Char(',');
    ASSERT_TRUE(list.Save(Path()));
    const QByteArray bytes = Read();
    // The first three bytes are the UTF-8 byte order mark. The last hex escape ends at "<", which
    // is not a hex digit.
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    EXPECT_TRUE(bytes.contains("<float1>0.1</float1>"));
    EXPECT_TRUE(bytes.contains("date1=\"1899-12-29\""));
    EXPECT_TRUE(bytes.contains("function=\"isbncStartsWith\""));

    TFilterList back;
    ASSERT_TRUE(back.Load(Path()));
    // Restored before the next ASSERT, which would leave the test early and let the comma leak
    // into later tests.
    AppFormatSettings() = saved;
    ASSERT_EQ(back.Count(), 2);
    EXPECT_EQ(back.getFilter(0)->Name(), QStringLiteral("-No Name-"));
    EXPECT_EQ(back.getFilter(1)->Name(), QStringLiteral("-No Name 1-"));
    // The active filters must point into the loaded list itself, not at the objects that were
    // saved.
    EXPECT_EQ(back.ActiveMainFilter(), back.getFilter(1));
    EXPECT_EQ(back.ActiveMCEFilter(), back.getFilter(0));
    TFilter* filter = back.getFilter(0);
    EXPECT_TRUE(filter->CaseSensitive());
    // The hand-built store condition still has an empty text while the loaded one says "Fair";
    // resolving first makes the two display strings comparable.
    first->ResolveStrings();
    EXPECT_EQ(filter->DisplayString().toStdString(), first->DisplayString().toStdString());
    EXPECT_EQ(LeafCondition<TStringCondition>(filter, 0)->StringValue(), QStringLiteral("a ]]> b"));
    auto* groupBack = static_cast<TOperatorNode*>(filter->RootNode()->getChildNode(1));
    EXPECT_TRUE(groupBack->IsNot());
    EXPECT_EQ(groupBack->OperatorType(), otOR);
    // LeafCondition looks only directly under the root, so leaves inside the group are reached by
    // hand.
    auto* readBack = dynamic_cast<TBoolCondition*>(static_cast<TLeafNode*>(groupBack->getChildNode(0))->Condition());
    EXPECT_EQ(readBack->Bool1(), 2);
    EXPECT_EQ(readBack->ConditionType(), bcNotEqual);
    auto* dateBack = dynamic_cast<TDateCondition*>(static_cast<TLeafNode*>(groupBack->getChildNode(1))->Condition());
    EXPECT_EQ(dateBack->Date1(), kEmptyConditionDate);
    EXPECT_EQ(LeafCondition<TFloatCondition>(filter, 2)->Float1(), 0.1);
    EXPECT_EQ(LeafCondition<TISBNCondition>(filter, 3)->ISBN(), QStringLiteral("978"));
    EXPECT_EQ(LeafCondition<TEnumCondition>(filter, 4)->Integer1(), 1);
    // Compares addresses: loading must find the existing store, not make a second one of the same
    // name.
    EXPECT_EQ(LeafCondition<TLookupCondition>(filter, 6)->LookupItem(), fair);
    EXPECT_EQ(LeafCondition<TLookupCondition>(filter, 6)->StringValue(), QStringLiteral("Fair"));
    EXPECT_EQ(LeafCondition<TLookupCondition>(filter, 6)->ConditionType(), lcNotEqual);
    // A field that is gone keeps its stored label; the others get the current one.
    EXPECT_EQ(LeafCondition<TIntegerCondition>(filter, 5)->FieldLabel(), QStringLiteral("Gone"));
    EXPECT_EQ(LeafCondition<TISBNCondition>(filter, 3)->FieldLabel(), QStringLiteral("Comic.ISBN"));
}

TEST_F(FilterFileTest, ReaderSkipsWhatItCannotUseAndKeepsTheRest)
{
    TFormatSettings saved = AppFormatSettings();
    AppFormatSettings().decimalSeparator = QLatin1Char(',');
    // Of the five entries in the first filter two survive: the float, whose "1,5" reads as 1.5
    // under the comma separator, and the bool. The condition without a type, the unknown type and
    // the stray leaf element are dropped.
    Write("<?xml version=\"1.0\"?><filterlist>"
          "<filter><name> Good </name><active>true</active><operator type=\"or\" not=\"TRUE\"><nodes>"
          "<node><condition type=\"float\" function=\"fcLess\"><fieldid>21</fieldid><float1>1,5</float1></condition></node>"
          "<node><condition><fieldid>10</fieldid></condition></node>"
          "<node><condition type=\"banana\"><fieldid>10</fieldid></condition></node>"
          "<leaf/>"
          "<node><condition type=\"bool\" function=\"nonsense\" bool1=\"maybe\"><fieldid>50</fieldid></condition></node>"
          "</nodes></operator></filter>"
          "<filter><name>Bad list type</name><operator><nodes><node><condition type=\"string\">"
          "<fieldid>10</fieldid><listtype>300</listtype></condition></node></nodes></operator></filter>"
          "<filter><name>good</name><active>true</active></filter>"
          "</filterlist>");
    TFilterList list;
    list.AddNewFilter();
    ASSERT_TRUE(list.Load(Path()));
    AppFormatSettings() = saved;
    // Loading replaces the filter added above. Of the three in the file, the one with list type
    // 300 is dropped whole, whereas an unknown condition type costs only its own node.
    ASSERT_EQ(list.Count(), 2);
    TFilter* good = list.getFilter(0);
    EXPECT_EQ(good->Name(), QStringLiteral("Good"));
    // The root reads "or" but not "TRUE" (only lower-case "true" counts).
    EXPECT_EQ(good->RootNode()->OperatorType(), otOR);
    EXPECT_FALSE(good->RootNode()->IsNot());
    ASSERT_EQ(good->RootNode()->ChildCount(), 2);
    EXPECT_DOUBLE_EQ(LeafCondition<TFloatCondition>(good, 0)->Float1(), 1.5);
    EXPECT_EQ(LeafCondition<TFloatCondition>(good, 0)->ConditionType(), fcLess);
    // Skipped entries leave no gap, so the bool is child 1. Its unreadable value becomes 2 and its
    // unknown function falls back to bcEqual.
    EXPECT_EQ(LeafCondition<TBoolCondition>(good, 1)->Bool1(), 2);
    EXPECT_EQ(LeafCondition<TBoolCondition>(good, 1)->ConditionType(), bcEqual);
    // Two filters marked active: the later one wins; the names match without case.
    EXPECT_EQ(list.ActiveMainFilter(), list.getFilter(1));
    EXPECT_EQ(list.FindFilter(QStringLiteral(" GOOD ")), list.getFilter(1));
}

TEST_F(FilterFileTest, DamagedOrEmptyFilesLeaveTheListAlone)
{
    TFilterManager manager;
    const QString folder = mDir.path() + QLatin1Char('/');
    // No file exists yet. A new manager starts with an empty list, so the single unnamed filter
    // comes from this call.
    manager.LoadFromFolder(folder);
    ASSERT_EQ(manager.FilterList()->Count(), 1);
    EXPECT_EQ(manager.FilterList()->getFilter(0)->Name(), QStringLiteral("-No Name-"));

    // A file of zero bytes is treated gently too: the count stays at 1 and no second default
    // filter piles up.
    Write("");
    manager.LoadFromFolder(folder);
    EXPECT_EQ(manager.FilterList()->Count(), 1);

    // Unclosed tags make the load fail as a whole. The list keeps its own filter, the caller gets
    // a message, and a ".damaged" file appears beside the original.
    Write("<filterlist><filter>");
    TFilterList list;
    list.AddNewFilter();
    QString error;
    EXPECT_FALSE(list.Load(Path(), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(list.Count(), 1);
    EXPECT_TRUE(QFile::exists(Path() + QStringLiteral(".damaged")));
}

TEST_F(FilterFileTest, AFileThatDeclaresEntitiesIsRefusedAndKept)
{
    TFilterList saved;
    saved.AddNewFilter()->SetName(QStringLiteral("NAME"));
    ASSERT_TRUE(saved.Save(Path()));
    // With the byte order mark gone, the text starts at the XML declaration.
    const QString text = QString::fromUtf8(Read()).remove(QChar(0xFEFF));
    const QByteArray nested = WithNestedEntities(text, QStringLiteral("NAME")).toUtf8();
    Write(nested);

    TFilterList list;
    // The name differs from the one in the file, so the last check on the list can tell an
    // untouched filter from a loaded one.
    list.AddNewFilter()->SetName(QStringLiteral("Mine"));
    QString error;
    EXPECT_FALSE(list.Load(Path(), &error));
    EXPECT_TRUE(error.contains(Path())) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("declares XML entities"))) << error.toStdString();
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.getFilter(0)->Name(), QStringLiteral("Mine"));
    QFile kept(Path() + QStringLiteral(".damaged"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    // The kept file must match byte for byte, so the user loses nothing by the refusal.
    EXPECT_EQ(kept.readAll(), nested);
}

} // namespace
