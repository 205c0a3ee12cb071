// Process-wide texts of the book and global data modules: English design
// texts, grade names, and a language switch and back.
#include "services/LocalisedTexts.h"
#include "services/cLangFile.h"
#include "services/cLangTable.h"

#include <gtest/gtest.h>

namespace {

// The book and shared tables on one dispatcher, refreshed as the modules
// refresh them: the book's texts first, then the comic and base texts.
struct TModules {
    // Declared before the tables, so it is built first and destroyed last; both tables are
    // registered with its address.
    TLangDispatcher dispatcher;
    TLangTable book;
    TLangTable shared;

    // The design texts are added before the tables register and before the first refresh, which
    // reads them. The handlers capture this, so an object must stay where it was built while its
    // dispatcher can still call them.
    TModules()
    {
        AddBookDesignTexts(book);
        AddSharedDesignTexts(shared);
        book.Register(QStringLiteral("Book"), &dispatcher);
        shared.Register(QStringLiteral("Shared"), &dispatcher);
        book.AddChangeLanguageHandler([this] { UpdateBookTexts(book); });
        shared.AddChangeLanguageHandler([this] { Update(); });
        // The grade names contain the book's condition texts, so the book is refreshed first. In
        // the other order the grades would be built from conditions not yet set.
        UpdateBookTexts(book);
        Update();
    }
    void Update()
    {
        UpdateComicTexts(shared);
        UpdateGlobalBaseTexts(shared);
    }
};

// Every process-wide text, in one list, to compare before and after.
QStringList Snapshot()
{
    // The texts are appended in a fixed order, so two snapshots can be compared entry by entry.
    QStringList all;
    for (const char* key : {"strkBook_MetaInfoLLGroup_User", "strkBook_Frequency_BiWeekly", "strkBook_Language_Danisch",
                            "strkBook_Country_UK", "strkBook_MetaInfo_CoverDesigner", "strkBook_MetaInfo_AuthorFirstLetter"})
        all << BookText(QString::fromLatin1(key));
    for (const char* key : {"strkComic_MetaInfoGroup_Comic", "strkComic_Genre_ScienceFiction", "kComic_MetaInfo_ReadTimes",
                            "strkComic_MetaInfo_WraparoundCover"})
        all << ComicText(QString::fromLatin1(key));
    for (const char* key : {"strkEmpty", "strkShr_MetaInfo_Loaner", "strkShr_LoadFromFile_Converted"})
        all << SharedText(QString::fromLatin1(key));
    // The lists read by index are walked in full, because a name built from other texts could stay
    // in the old language even when its source has changed.
    for (int i = 0; i < kConditionCount; ++i)
        all << ConditionName(i);
    for (int i = 0; i < kGradeCount; ++i)
        all << GradeName(i);
    for (int i = 0; i < kKeyComicCount; ++i)
        all << KeyComicName(i);
    for (int i = 0; i < kCollectionStatusCount; ++i)
        all << CollectionStatusName(i);
    return all;
}

TEST(LocalisedTexts, GradeNamesAreBuiltFromNumberAndConditionTexts)
{
    TModules modules;
    // The first value is an index into the grade list, not the grade itself: index 9 is grade 3.0,
    // named by joining two conditions as "Good / Very Good". Indexes 28 to 31 carry a letter code
    // instead of a number, and an index outside the list, such as 32 or -1, gives an empty name.
    const QList<std::pair<int, QString>> cases{
        {0, "N/A"},
        {1, "0.1 Incomplete"},
        {2, "0.3 Extremely Poor"},
        {3, "0.5 Poor"},
        {5, "1.5 Fair / Good"},
        {6, "1.8 Good -"},
        {8, "2.5 Good +"},
        {9, "3.0 Good / Very Good"},
        {21, "9.0 Very Fine / Near Mint"},
        {24, "9.6 Near Mint +"},
        {25, "9.8 Near Mint / Mint"},
        {26, "9.9 Mint"},
        {27, "10.0 Gem Mint"},
        {28, "NG - No Grade"},
        {29, "PG - Individual Page"},
        {30, "CVR - Cover"},
        {31, "ART - Original Art"},
        {32, ""},
        {-1, ""},
    };
    for (const auto& [grade, name] : cases)
        EXPECT_EQ(GradeName(grade), name) << grade;
    // Index 0 has a number text of its own, although its name is N/A and shows no number.
    EXPECT_EQ(GradeNumberText(0), "0.0");
    EXPECT_EQ(GradeNumberText(27), "10.0");
}

TEST(LocalisedTexts, EnglishTextsWithoutALanguageFile)
{
    TModules modules;
    EXPECT_EQ(BookText(u"strkBook_MetaInfoGroup_UserDefined"), "User Defined");
    // A key is looked up exactly as spelled; its spelling need not match the English text it
    // yields.
    EXPECT_EQ(BookText(u"strkBook_Language_Danisch"), "Danish");
    EXPECT_EQ(BookText(u"strkBook_Country_UK"), "Great Britain");
    EXPECT_EQ(BookText(u"strkBook_MetaInfo_CoverDesigner"), "Cover Artist");
    EXPECT_EQ(BookText(u"strkBook_MetaInfo_Printer"), "Printed By");
    EXPECT_EQ(ComicText(u"strkComic_MetaInfo_QZComicLastReceivedVersion"), "QZOnline Comic Last Received Revision");
    EXPECT_EQ(CollectionStatusName(0), "");
    EXPECT_EQ(CollectionStatusName(1), "Not In Collection");
    EXPECT_EQ(CollectionStatusName(3), "In Collection");
    EXPECT_EQ(CollectionStatusName(7), "");
    EXPECT_EQ(SharedText(u"strkInvalidDate"), "[Invalid]");
    // The places marked %s are still unfilled here; filling them is left to whoever shows the
    // message.
    EXPECT_EQ(SharedText(u"strkShr_LoadFromFile_BackupFolderMissing"), "Backup folder %s not found.\nUsed %s instead.")
        << "messages hold real line breaks";
    EXPECT_EQ(LabelTypeName(0), "");
    EXPECT_EQ(LabelTypeName(14), "CBCS Verified Red Label (legacy)");
    EXPECT_EQ(PageQualityName(17), "Brown / Brittle");
    EXPECT_EQ(PageQualityName(18), "");
    EXPECT_EQ(modules.shared.GetText("strLanguageCode"), "en");
}

TEST(LocalisedTexts, SwitchingLanguageAndBackRestoresEveryText)
{
    TModules modules;
    // A section is named after the table's registered name and the language number, so [Book:2]
    // feeds the book table. The literal is split after \x9F because the b that follows is a hex
    // digit and would be read as part of the escape.
    modules.dispatcher.LoadAll(TLangFile::Parse("[Languages]\n2=Deutsch\n"
                                                "[Book:2]\n"
                                                "strkBook_Condition_Good=Gut\n"
                                                "strkBook_Condition_VeryGood=Sehr gut\n"
                                                "strkBook_Country_UK=Gro\xC3\x9F" "britannien\n"
                                                "[Shared:2]\n"
                                                "IDS_62=k. A.\n"
                                                "strWanted=Gesucht\n"
                                                "strComic_Key_Major=Wichtig\n"
                                                "strkComic_Genre_War=Krieg\n"
                                                "strkShr_LoadFromFile_BackupFolderMissing=Ordner %s fehlt.\\nStattdessen %s.\n"),
                               QString());
    // Taken after loading but before switching, so it holds the English texts.
    const QStringList before = Snapshot();

    modules.dispatcher.SetActiveLanguage(2);
    // Built from two translated conditions and an unchanged number, so this fails if the grades
    // were refreshed before the book's texts.
    EXPECT_EQ(GradeName(9), "3.0 Gut / Sehr gut") << "the book's conditions are current before the grades are built";
    EXPECT_EQ(GradeName(0), "k. A.");
    EXPECT_EQ(GradeName(28), "NG - No Grade") << "fixed English";
    EXPECT_EQ(BookText(u"strkBook_Country_UK"), QString::fromUtf8("Gro\xC3\x9F" "britannien"));
    EXPECT_EQ(CollectionStatusName(2), "Gesucht");
    EXPECT_EQ(KeyComicName(2), "Wichtig");
    EXPECT_EQ(ComicText(u"strkComic_Genre_War"), "Krieg");
    // The file holds a backslash and an n, which must come out as a real line break.
    EXPECT_EQ(SharedText(u"strkShr_LoadFromFile_BackupFolderMissing"), "Ordner %s fehlt.\nStattdessen %s.");
    // Without this check, a switch that changed nothing would also pass the comparison at the end.
    EXPECT_NE(Snapshot(), before);

    modules.dispatcher.SetActiveLanguage(1);
    EXPECT_EQ(Snapshot(), before);
}

} // namespace
