/*
 * Tests the global module together with the settings, currency list, language texts and web
 * requests it works with. The fixture replaces the process-wide dialogs with recorders, so tests
 * read what the user would have seen from boxes, infos and opened. Module() creates the module on
 * first use, which lets a test first change settings or files that its construction reads.
 * Dialogs, factories, service addresses and settings are shared by the whole process, so TearDown
 * resets them after each test. Network tests use a local server, and small fakes take the place of
 * account, sync and submission processes.
 */
#include "global/dGlobal.h"
#include "model/ModelFixtures.h"
#include "model/cLookupItems.h"
#include "platform/http/HttpClient.h"
#include "support/TestEnvironment.h"
#include "platform/xml/XsltProcessor.h"
#include "services/FileUtils.h"
#include "services/LocalisedTexts.h"
#include "services/MessageDialogs.h"
#include "services/cLangFile.h"
#include "storage/dBookBase.h"
#include "services/FormatSettings.h"
#include "services/ServiceAddresses.h"
#include "services/cComicPrefs.h"
#include "services/dLocalisation.h"
#include "services/fProcess.h"
#include "support/FakeHttpServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <thread>

using ik::test::FakeHttpServer;

namespace {
// The settings and the module as the main window creates them, with the
// dialogs recorded instead of shown.
class GlobalModule : public ::testing::Test {
protected:
    // The arguments of one showLinkMessage call; the boxes list keeps them in the order shown.
    struct Shown {
        QString title;
        QString message;
        QString linkText;
        QString link;
    };

    void SetUp() override
    {
        // The settings must exist before Module() is called, since the module reads the local
        // currency from them.
        CreateGlobalPrefs();
        TGlobalDialogs& dialogs = TdmGlobalBase::Dialogs();
        // The recorders capture the fixture, so they must be taken out again before it is
        // destroyed.
        dialogs.showLinkMessage = [this](const QString& title, const QString& message, const QString& linkText,
                                         const QString& link) { boxes.push_back({title, message, linkText, link}); };
        SetInfoMessageHandler([this](const QString& text) { infos << text; });
        dialogs.openDocument = [this](const QString& address) {
            opened << address;
            // Claims that the document was opened, so the caller carries on as after a success.
            return true;
        };
    }
    void TearDown() override
    {
        // The module goes first: it writes the currency list to the user files folder on
        // destruction and needs the settings for that. The book module follows, in reverse order
        // of creation.
        module.reset();
        book.reset();
        // Replaces the callbacks that point into this fixture with empty ones before the next test
        // runs.
        TdmGlobalBase::Dialogs() = TGlobalDialogs();
        SetInfoMessageHandler(nullptr);
        TdmGlobal::SetCloudSyncFactory(nullptr);
        TdmGlobal::SetSubmitFactory(nullptr);
        ResetServiceBases();
        FreeGlobalPrefs();
    }
    TdmGlobal& Module()
    {
        // As the main window does: the book module first, whose condition
        // names the grade names use.
        if (!book)
            book = std::make_unique<TdmBookBase>();
        // Created only when missing, so repeated calls return the same module. After
        // module.reset() the next call builds a new one, which reads settings and currency file
        // again.
        if (!module)
            module = std::make_unique<TdmGlobal>(nullptr);
        return *module;
    }
    // The file name is simply appended, so the folder setting has to end with a separator.
    QString CurrencyFile() const { return Prefs->UserFilesFolder() + "currencylist.xml"; }
    void WriteCurrencyFile(const QByteArray& text) const
    {
        // Opening a file for writing does not create its folder, and a fresh test home may lack
        // it.
        QDir().mkpath(Prefs->UserFilesFolder());
        QFile file(CurrencyFile());
        // A failed assertion leaves only this helper; the calling test goes on.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    // Declared before the module, so that it is also destroyed after it if TearDown has not
    // released them.
    std::unique_ptr<TdmBookBase> book;
    std::unique_ptr<TdmGlobal> module;
    std::vector<Shown> boxes;
    QStringList infos;
    QStringList opened;
};

// Builds a lookup field of the given class. The arguments shared by the field classes are fixed
// here, and the extra ones are the class's own constructor tail, which differs between plain
// lookup and credit fields.
template <class Field, class... Extra>
std::unique_ptr<Field> Lookup(Extra... extra)
{
    return std::make_unique<Field>(nullptr, 60, QStringLiteral("dfX"), QStringLiteral("X"), false, 100, 1, 0,
                                   TListTypeSet{kListTypeMain}, extra...);
}

// Only the search address varies, because it decides whether the role gets the online selection
// form or the plain pick list.
std::unique_ptr<TAlmanexCreditDataField> AlmanexCredit(const QString& searchURL)
{
    return std::make_unique<TAlmanexCreditDataField>(nullptr, 42, QStringLiteral("dfArtist"), QStringLiteral("Artist"),
                                                     false, 100, 1, 0, TListTypeSet{kListTypeMain}, 1, -1,
                                                     ftMultiple, 0, true, false, QStringLiteral("creators"), searchURL,
                                                     true);
}
} // namespace

TEST_F(GlobalModule, LookupFormClassPrecedence)
{
    // The field classes derive from each other, so the module must test the more derived class
    // first. An entry here belongs to the entry with the same index in the expected table.
    const std::unique_ptr<TLookupDataField> fields[] = {
        Lookup<TLookupDataField>(-1, ftSingle, 1, true),
        Lookup<TSortLookupDataField>(-1, ftSingle, 1, true),
        Lookup<TURLLookupDataField>(-1, ftSingle, 1, true),
        Lookup<TStorageDeviceDataField>(-1, ftSingle, 1, true),
        Lookup<TPersonLookupDataField>(-1, ftSingle, 1, true),
        Lookup<TImagePersonLookupDataField>(-1, ftSingle, 1, true),
        Lookup<TLoanerLookupDataField>(-1, ftSingle, 1, true),
        Lookup<TCreditDataField>(1, -1, ftMultiple, 0, true, false),
        Lookup<TImageCreditDataField>(1, -1, ftMultiple, 0, true, false),
        AlmanexCredit("https://example.com/search"),
        std::make_unique<TAlmanexCharacterLookupDataField>(
            nullptr, 49, QStringLiteral("dfCharacters"), QStringLiteral("Character"), false, 150, 1, 0,
            TListTypeSet{kListTypeMain}, -1, -1, ftMultiple, 0, true, false, QStringLiteral("characters"),
            QStringLiteral("https://example.com/c"), false),
        Lookup<TSeriesLookupDataField>(-1, ftSingle, 1, true),
    };
    using F = TItemFormClass;
    using S = TItemSelectionFormClass;
    const struct {
        F form;
        S selection;
    } expected[] = {
        {F::TfmLookupItemBase, S::TfmPickItemSelection},
        {F::TfmSortLookupItem, S::TfmPickItemSelection},
        {F::TfmURLLookupItem, S::TfmPickItemSelection},
        {F::TfmStorageDeviceLookupItem, S::TfmPickItemSelection},
        {F::TfmPersonLookupItem, S::TfmPickItemSelection},
        {F::TfmImagePersonLookupItem, S::TfmPickItemSelection},
        {F::TfmLoanerLookupItem, S::TfmPickItemSelection},
        {F::TfmPersonLookupItem, S::TfmPickItemSelection},
        {F::TfmImagePersonLookupItem, S::TfmPickItemSelection},
        {F::TfmImagePersonLookupItem, S::TfmPickListSelectionAlmanex},
        // Although it derives from the image credit field, the character
        // field gets the product's character form.
        {F::TfmCharacterLookupItem, S::TfmPickListSelectionAlmanex},
        {F::TfmSeriesLookupItemComic, S::TfmPickItemSelection},
    };
    // Runs over the expected table, so both arrays must keep the same length. The index in the
    // failure text names the entry.
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(Module().getLookupItemFormClass(fields[i].get()), expected[i].form) << i;
        EXPECT_EQ(Module().getLookupSelectionFromClass(fields[i].get()), expected[i].selection) << i;
    }
    // An online credit role without a search address uses the plain pick list.
    EXPECT_EQ(Module().getLookupSelectionFromClass(AlmanexCredit(QString()).get()), S::TfmPickItemSelection);
}

TEST_F(GlobalModule, CurrencyListBuiltInsAndLookups)
{
    TCurrencyList list;
    list.Init();
    ASSERT_EQ(list.GetCount(), 10);
    // The order is part of the contract, because the settings also address the local currency by
    // its index: EUR is 1 and GBP is 2.
    const char* codes[] = {"USD", "EUR", "GBP", "CAD", "AUD", "NZD", "NOK", "SEK", "DKK", "CHF"};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(list.getItem(i)->CurrencyCode(), QString::fromLatin1(codes[i]));
    EXPECT_EQ(list.FindByCode("EUR")->CurrencySymbol(), QStringLiteral("\u20AC"));
    // Codes are compared with regard to letter case, so the lower-case form is not found.
    EXPECT_EQ(list.GetIndexByCode("usd"), -1);
    EXPECT_EQ(list.FindBySymbol("$"), list.getItem(0));
    EXPECT_EQ(list.FindByCode("XXX"), nullptr);
    // One past the last index raises an exception, whereas the searches above report a miss
    // through -1 or null.
    EXPECT_THROW(list.getItem(10), EListError);
}

TEST_F(GlobalModule, CurrencyFileRoundTrip)
{
    TCurrencyList list;
    // Without Init the list starts empty, so the file gets just these two entries.
    list.AddByName("EUR", "\u20AC");
    list.AddByName("XTS", "");
    QDir().mkpath(Prefs->UserFilesFolder());
    ASSERT_TRUE(list.SaveCurrencyList());

    QFile file(CurrencyFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")) << text.constData();
    // An empty symbol must leave no element at all, in neither of its two spellings.
    EXPECT_FALSE(text.contains("<symbol/>"));
    EXPECT_FALSE(text.contains("<symbol></symbol>"));

    TCurrencyList loaded;
    // Fills the list with the ten built-in currencies first. The count of 2 after loading shows
    // that the file replaces them instead of adding to them.
    loaded.Init();
    loaded.LoadCurrencyList();
    ASSERT_EQ(loaded.GetCount(), 2);
    EXPECT_EQ(loaded.getItem(0)->CurrencySymbol(), QStringLiteral("\u20AC"));
    EXPECT_EQ(loaded.getItem(1)->CurrencyCode(), QStringLiteral("XTS"));
    EXPECT_TRUE(loaded.getItem(1)->CurrencySymbol().isEmpty());
}

TEST_F(GlobalModule, UnusableCurrencyFilesKeepTheList)
{
    // Well-formed XML without a currency, XML that breaks off inside a tag, and an empty file.
    for (const QByteArray& text : {QByteArray("<currencylist><other/></currencylist>"), QByteArray("<currencylist><cur"),
                                   QByteArray()}) {
        WriteCurrencyFile(text);
        TCurrencyList list;
        list.Init();
        list.LoadCurrencyList();
        // All ten built-in entries remain, so the list may be replaced only once the file has
        // yielded currencies.
        EXPECT_EQ(list.GetCount(), 10) << text.constData();
    }
}

TEST_F(GlobalModule, LocalCurrencyChoiceAndUsdFallback)
{
    // Set before the module exists, so the choice is in place when the module is created.
    ComicPrefs->SetLocalCurrency("EUR");
    Module().CreateDefaultFolders();
    EXPECT_EQ(AppFormatSettings().currencyString, QStringLiteral("\u20AC"));
    EXPECT_EQ(ComicPrefs->LocalCurrencyIdx(), 1);
    ComicPrefs->SetLocalCurrencyIdx(2);
    EXPECT_EQ(ComicPrefs->LocalCurrency(), QStringLiteral("GBP"));
    // An index outside the list selects USD instead of failing or keeping GBP.
    ComicPrefs->SetLocalCurrencyIdx(99);
    EXPECT_EQ(ComicPrefs->LocalCurrency(), QStringLiteral("USD"));
    // Destroys the module so that it saves its list, which the next Module() call then finds on
    // disk.
    module.reset();
    // The list is written when the module goes.
    EXPECT_TRUE(QFile::exists(CurrencyFile()));

    // No list holds this code, so the new module falls back to USD and stores that in the settings
    // as well.
    ComicPrefs->SetLocalCurrency("XYZ");
    Module();
    EXPECT_EQ(ComicPrefs->LocalCurrency(), QStringLiteral("USD"));
    EXPECT_EQ(AppFormatSettings().currencyString, QStringLiteral("$"));
    module.reset();

    // Neither the code nor "USD" in the list: the setting stays.
    WriteCurrencyFile("<currencylist><currency><code>EUR</code><symbol>E</symbol></currency></currencylist>");
    // A marker value: if it is still there afterwards, the module left the currency string alone.
    AppFormatSettings().currencyString = "L";
    ComicPrefs->SetLocalCurrency("XYZ");
    Module();
    EXPECT_EQ(ComicPrefs->LocalCurrency(), QStringLiteral("XYZ"));
    EXPECT_EQ(AppFormatSettings().currencyString, QStringLiteral("L"));
    // The index getter answers 0 for a code that is not in the list, although entry 0 is EUR here
    // and not the stored code.
    EXPECT_EQ(ComicPrefs->LocalCurrencyIdx(), 0);
}

TEST_F(GlobalModule, CreationAndLanguageChangesRefreshTheProcessWideTexts)
{
    // Creating the module is enough to fill the texts below; no language is chosen in this test.
    TdmGlobal& m = Module();
    EXPECT_EQ(GradeName(0), QStringLiteral("N/A"));
    // Grades are addressed by position, so this also catches a table that is shifted by an entry.
    EXPECT_EQ(GradeName(24), QStringLiteral("9.6 Near Mint +"));
    EXPECT_EQ(CollectionStatusName(csWanted), QStringLiteral("Wanted"));
    EXPECT_EQ(m.siLangShared.Name(), QString::fromLatin1(kSharedTableName));
}

TEST_F(GlobalModule, LanguageSwitchAndBack)
{
    TdmGlobal& m = Module();
    TLangDispatcher& dispatcher = dmLocalisation().siLangDisp;
    // Adds a second language with two of the shared texts. It has no section for language 1, so
    // the built-in texts must be restored from elsewhere on the way back.
    dispatcher.LoadAll(TLangFile::Parse("[Languages]\n2=Deutsch\n"
                                        "[Shared:2]\n"
                                        "strWanted=Gesucht\n"
                                        "strErrorConnection=Verbindungsfehler\n"),
                       QString());
    // Shown before the switch as the reference for the box shown after switching back.
    m.ShowHttpError(0, QString());
    dispatcher.SetActiveLanguage(2);
    m.ShowHttpError(0, QString());
    EXPECT_EQ(CollectionStatusName(csWanted), QStringLiteral("Gesucht"));
    dispatcher.SetActiveLanguage(1);
    m.ShowHttpError(0, QString());
    EXPECT_EQ(CollectionStatusName(csWanted), QStringLiteral("Wanted"));
    ASSERT_EQ(boxes.size(), 3u);
    // The title is looked up when the box is shown, so the same call gives the German text while
    // language 2 is active.
    EXPECT_EQ(boxes[1].title, QStringLiteral("Verbindungsfehler"));
    EXPECT_EQ(boxes[2].title, boxes[0].title);
    EXPECT_EQ(boxes[0].title, QStringLiteral("Connection Error"));
}

TEST_F(GlobalModule, WebAddressesComeFromOneBasePerHost)
{
    // The trailing slash is dropped: the addresses expected below have a single slash after the
    // base.
    ASSERT_TRUE(SetServiceBase(TServiceHost::Manual, "http://127.0.0.1:9/manual/"));
    // Plain http is accepted for the local machine above but refused for this host. The refusal
    // leaves the earlier base in force, as the opened addresses show.
    EXPECT_FALSE(SetServiceBase(TServiceHost::Manual, "http://manual.example.com"));
    // Without a topic the context is ignored and the manual's start page opens. With a topic, the
    // context becomes the fragment of the address.
    Module().ShowHelpTopic(QString(), "ctx");
    Module().ShowHelpTopic("intro", QString());
    Module().ShowHelpTopic("edit", "credits");
    EXPECT_EQ(opened, (QStringList{"http://127.0.0.1:9/manual", "http://127.0.0.1:9/manual/topic/intro",
                                   "http://127.0.0.1:9/manual/topic/edit#credits"}));
    ASSERT_TRUE(SetServiceBase(TServiceHost::MakerSite, "https://site.example"));
    EXPECT_EQ(Module().SupportUrl(), QStringLiteral("https://site.example/comic/support.php"));
    // Each host has its own base, so the connection check is not affected by the two bases set
    // before.
    ASSERT_TRUE(SetServiceBase(TServiceHost::XmlService, "http://127.0.0.1:8/"));
    EXPECT_EQ(Module().CheckConnectionUrl(), QStringLiteral("http://127.0.0.1:8/checkconnection.php"));
}

TEST_F(GlobalModule, SocketErrorTexts)
{
    TdmGlobal& m = Module();
    // A known socket error wins over the status: 10051 with 404 still gives the socket text. With
    // the unknown error 1 the status decides, so 404 has its own text, 500, 505, 507 and 509 share
    // one, and 506 and 200 have none.
    const struct {
        int error;
        int status;
        const char* key;
    } cases[] = {
        {10050, 0, "strSockErr10050"}, {10051, 404, "strSockErr10050"}, {10053, 0, "strConnectionAborted"},
        {10060, 0, "strSockErr10060"}, {10061, 503, "strSockErr10060"}, {1, 404, "strHttp404"},
        {1, 500, "strHttp5xx"},        {1, 505, "strHttp5xx"},          {1, 506, ""},
        {1, 507, "strHttp5xx"},        {1, 509, "strHttp5xx"},          {1, 200, ""},
    };
    for (const auto& c : cases) {
        const QString expected = *c.key ? m.siLangShared.GetText(c.key) : QString();
        EXPECT_EQ(m.getSocketErrorString(c.error, c.status), expected) << c.error << " " << c.status;
        // Without this check a key missing from the language table would make both sides empty,
        // and the comparison above would pass.
        EXPECT_FALSE(*c.key && expected.isEmpty()) << c.key;
    }

    // Error code 0 shows the default message; another code the status's text.
    m.ShowConnectionError(0, "HTTP/1.1 503 Service Unavailable");
    // The status is read out of the response line: 503 leads to the shared text for server errors.
    m.ShowConnectionError(7, "HTTP/1.1 503 Service Unavailable");
    // A redirect is not reported as an error, so the count below stays at two boxes.
    m.ShowHttpError(301, "moved");
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].message, m.siLangShared.GetText("strErrorConnectionMsg"));
    EXPECT_EQ(boxes[1].message, m.siLangShared.GetText("strHttp5xx"));
    EXPECT_EQ(boxes[1].title, m.siLangShared.GetText("strErrorConnection"));
    EXPECT_EQ(boxes[1].link, m.ConnectionFaqURL());
}

TEST_F(GlobalModule, CheckConnectionAgainstTheService)
{
    FakeHttpServer fake;
    std::string body = "Connection OK";
    int status = 200;
    // The handler reads body and status through references at each request, so changing the
    // variables decides the next answer.
    fake.server().Get("/checkconnection.php", [&](const httplib::Request&, httplib::Response& response) {
        // Status 0 plays a server that is too slow: it sleeps longer than the timeout set further
        // down.
        if (status == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2500));
            return;
        }
        response.status = status;
        response.set_content(body, "text/plain");
    });
    ASSERT_TRUE(SetServiceBase(TServiceHost::XmlService, fake.Start()));
    TdmGlobal& m = Module();
    const QString shared404 = m.siLangShared.GetText("strHttp404");

    QString answer = "untouched";
    EXPECT_TRUE(m.CheckConnection(answer));
    // The marker text must have been replaced by the shared success message.
    EXPECT_EQ(answer, m.siLangShared.GetText("strConnectionOK"));
    EXPECT_TRUE(boxes.empty());

    // Status 200 without the text fails and shows the default message.
    body = "Maintenance";
    EXPECT_FALSE(m.CheckConnection(answer));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes.back().message, m.siLangShared.GetText("strErrorConnectionMsg"));

    // "Connection OK" in a 404 page is no success.
    body = "Connection OK";
    status = 404;
    EXPECT_FALSE(m.CheckConnection(answer));
    EXPECT_EQ(boxes.back().message, shared404);

    status = 503;
    // Another status, another text: the message must follow the status of the latest answer and
    // not that of an earlier one.
    EXPECT_FALSE(m.CheckConnection(answer));
    EXPECT_EQ(boxes.back().message, m.siLangShared.GetText("strHttp5xx"));

    status = 0;
    // Shorter than the 2500 milliseconds the handler sleeps, so the request times out.
    m.SetCheckConnectionTimeOut(1);
    EXPECT_FALSE(m.CheckConnection(answer));
    EXPECT_EQ(boxes.back().message, m.siLangShared.GetText("strSockErr10060"));
    // Success, wrong text, 404, 503 and the timeout. The request that timed out had reached the
    // server as well.
    EXPECT_EQ(fake.Requests().size(), 5u);

    // Nothing listens on this port, so the connection fails at once. It gets the same text as a
    // timeout, since the two socket errors share one.
    ASSERT_TRUE(SetServiceBase(TServiceHost::XmlService,
                               QStringLiteral("http://127.0.0.1:%1").arg(FakeHttpServer::UnusedPort())));
    EXPECT_FALSE(m.CheckConnection(answer));
    EXPECT_EQ(boxes.back().message, m.siLangShared.GetText("strSockErr10060"));
    // Six checks were made and the first succeeded, so each failure showed exactly one box.
    EXPECT_EQ(boxes.size(), 5u);
}

TEST_F(GlobalModule, CheckConnectionCanBeCancelled)
{
    FakeHttpServer fake;
    fake.server().Get("/checkconnection.php", [](const httplib::Request&, httplib::Response& response) {
        // Longer than the time limit checked at the end, so the check can only meet it by giving
        // up early.
        std::this_thread::sleep_for(std::chrono::milliseconds(3000));
        response.set_content("Connection OK", "text/plain");
    });
    ASSERT_TRUE(SetServiceBase(TServiceHost::XmlService, fake.Start()));
    TdmGlobal& m = Module();

    // The user's Cancel arrives through the event loop while the request runs.
    QObject owner;
    SetProcessWindowFactory([](QObject*, TProcess& process) -> std::unique_ptr<TProcessWindow> {
        auto window = std::make_unique<TProcessWindowless>();
        // Needs a running event loop, so it fires only if the check keeps processing events while
        // it waits. The process is captured by reference and must still be running then, which the
        // 3000 millisecond answer ensures.
        QTimer::singleShot(200, [&process] { process.CancelProcess(); });
        return window;
    });
    QElapsedTimer timer;
    timer.start();
    QString answer;
    EXPECT_FALSE(m.CheckConnection(answer, &owner));
    // The factory is process-wide and TearDown does not reset it, so later tests would otherwise
    // cancel their requests too.
    SetProcessWindowFactory(nullptr);
    // The cancel comes after about 200 milliseconds and the answer only after 3000, so a call that
    // waits for the server exceeds this limit.
    EXPECT_LT(timer.elapsed(), 2500);
    EXPECT_TRUE(boxes.empty()) << "a cancelled check shows no error box";
}

namespace {
// An account store without stored data at first. The flags decide whether SignIn succeeds and
// whether the dialog yields an account, and the counter shows how often the dialog was opened.
class TFakeAccount : public TAccountCredentials {
public:
    QString user;
    QString pass;
    bool signInWorks = true;
    bool dialogSignsIn = false;
    int dialogs = 0;
    QString GetUser() const override { return user; }
    QString GetPass() const override { return pass; }
    bool SignIn() override { return signInWorks; }
    bool ShowSignInDialog(QObject*) override
    {
        ++dialogs;
        if (dialogSignsIn) {
            // Leaves the account filled in, so later uploads in the same test find credentials.
            user = "reader";
            pass = "secret";
        }
        return dialogSignsIn;
    }
};

// A sync process whose error text decides its fate: with an empty text the cover upload succeeds,
// otherwise it fails.
class TFakeSync : public TCloudSyncProcess {
public:
    explicit TFakeSync(QString error) : mError(std::move(error)) {}
    int uploads = 0;
    void UploadItemCover(TDataItem* item, const TCloudCoverUploadCallback& upload) override
    {
        // The callback comes from the caller. Its false answer is what puts the text into the
        // inherited error list, from which the caller can pick it up.
        if (!upload(item))
            mErrorList << mError;
    }
    bool UploadFrontCover(TDataItem*) override
    {
        ++uploads;
        return mError.isEmpty();
    }
    QString mError;
};
} // namespace

TEST_F(GlobalModule, CoverUploadReportsFailureWhenNothingWasUploaded)
{
    ik::test::TTestRoot root;
    TDataItem* item = root.AddItem("Issue 1");
    TFakeAccount account;
    TdmGlobal& m = Module();
    QString error;

    // Without an item the upload fails before any account is needed.
    EXPECT_FALSE(m.UploadCoverToTessel(nullptr, nullptr, error));
    // No account store, or no stored account and the dialog declined.
    EXPECT_FALSE(m.UploadCoverToTessel(item, nullptr, error));
    EXPECT_FALSE(error.isEmpty());
    m.SetAccountStore(&account);
    error.clear();
    EXPECT_FALSE(m.UploadCoverToTessel(item, nullptr, error));
    // The account has no user yet, so the dialog was opened once, and declining it ends the upload
    // with an error text.
    EXPECT_EQ(account.dialogs, 1);
    EXPECT_FALSE(error.isEmpty());

    // Signed in through the dialog, but no sync process: still a failure.
    account.dialogSignsIn = true;
    // Cleared before each call, so a text found afterwards must come from that call.
    error.clear();
    EXPECT_FALSE(m.UploadCoverToTessel(item, nullptr, error));
    EXPECT_FALSE(error.isEmpty());

    TFakeSync* last = nullptr;
    QString syncError;
    // Called for each upload, so the fake gets the error text as it is at that moment; changing
    // the variable is enough to make the next upload fail. The module has to ask for a silent
    // process.
    TdmGlobal::SetCloudSyncFactory([&last, &syncError](bool silent) -> std::unique_ptr<TCloudSyncProcess> {
        EXPECT_TRUE(silent);
        auto process = std::make_unique<TFakeSync>(syncError);
        last = process.get();
        return process;
    });
    error.clear();
    // Now the account and the sync process are both there, the two things the failures above
    // lacked.
    EXPECT_TRUE(m.UploadCoverToTessel(item, nullptr, error));
    EXPECT_TRUE(error.isEmpty());
    syncError = "Upload refused";
    EXPECT_FALSE(m.UploadCoverToTessel(item, nullptr, error));
    // The text of the process reaches the caller unchanged.
    EXPECT_EQ(error, QStringLiteral("Upload refused"));
}

namespace {
// Answers a submission with a fixed address and error text and ignores the list, so a test can
// pass null for it.
class TFakeSubmit : public TSubmitProcess {
public:
    TFakeSubmit(QString url, QString error) : mUrl(std::move(url)), mError(std::move(error)) {}
    void SubmitItemList(TDataRefList*, bool doCoverImages, QString& submitUrl, QString& errorMessage) override
    {
        // The module must ask for the cover images along with the data.
        EXPECT_TRUE(doCoverImages);
        submitUrl = mUrl;
        errorMessage = mError;
    }
    QString mUrl;
    QString mError;
};
} // namespace

TEST_F(GlobalModule, SubmissionPageOpensOnlyAfterSuccessAndOnlyForWebAddresses)
{
    // A page opens only if the error is empty and the address is http or https. An error shows its
    // text and keeps even a good address closed. A file address, a bare path and an empty address
    // are dropped without a message.
    const struct {
        const char* url;
        const char* error;
        bool opens;
        bool informs;
    } cases[] = {
        {"https://db.example/submitted?id=4", "", true, false},
        {"http://db.example/submitted", "", true, false},
        {"https://db.example/submitted", "Server said no", false, true},
        {"file:///home/user/.bashrc", "", false, false},
        {"/usr/bin/xterm", "", false, false},
        {"", "", false, false},
    };
    for (const auto& c : cases) {
        // The recorders collect over the whole test, so each case must start with empty ones.
        opened.clear();
        infos.clear();
        // Refers to the current case, which is valid because the factory is replaced in the next
        // round and the submission happens within this one.
        TdmGlobal::SetSubmitFactory([&c](QObject*) -> std::unique_ptr<TSubmitProcess> {
            return std::make_unique<TFakeSubmit>(c.url, c.error);
        });
        Module().SubmitListToAlmanex(nullptr, nullptr);
        EXPECT_EQ(!opened.isEmpty(), c.opens) << c.url << " " << c.error;
        EXPECT_EQ(!infos.isEmpty(), c.informs) << c.url << " " << c.error;
    }
}

TEST_F(GlobalModule, DefaultFoldersOfAFreshInstall)
{
    // A fresh install: no product folder yet (an earlier test of this
    // process may have made one in the test home).
    ASSERT_TRUE(GetDocumentsProductFolder().startsWith(ik::test::TestHome()));
    // Deletes real folders. The assertion above ends the test first if the path lies outside the
    // test home.
    QDir(GetDocumentsProductFolder()).removeRecursively();
    // Without settings nothing is created.
    FreeGlobalPrefs();
    // Creates the module without settings, which has to work too; the call then leaves the disk
    // alone.
    Module().CreateDefaultFolders();
    EXPECT_FALSE(QDir(GetDocumentsProductFolder()).exists());
    // Dropped so that the next module is created with settings present.
    module.reset();

    CreateGlobalPrefs();
    Module().CreateDefaultFolders();
    // The paths come from the settings, so they can be listed only after CreateGlobalPrefs.
    for (const QString& folder : {GetDocumentsProductFolder(), Prefs->BackupFolder(), Prefs->ThumbnailBaseFolder(),
                                  Prefs->ImageBaseFolder(), Prefs->UserTemplatesFolder(), Prefs->UserFilesFolder(),
                                  GetLocalAppDataProductFolder() + "Temp/Images/"})
        EXPECT_TRUE(QDir(folder).exists()) << folder.toStdString();
}

TEST_F(GlobalModule, SharedResources)
{
    TdmGlobal& m = Module();
    // The global pointer follows the module's lifetime: set on creation and null again after the
    // reset below.
    EXPECT_EQ(dmGlobal, &m);
    EXPECT_EQ(m.ipwHTTP().TimeOut(), 90);
    EXPECT_EQ(m.ipwHTTP().ContentType(), QStringLiteral("application/x-www-form-urlencoded"));
    EXPECT_EQ(m.cxListIcons().size(), 25);
    EXPECT_EQ(m.cxListIconsScaled().size(), 25);
    EXPECT_EQ(m.ilStatePng().size(), 7);
    // The two directions need different pictures, or the sort order could not be seen.
    EXPECT_NE(m.SortArrow(true), m.SortArrow(false));
    // The processor is bound to the module's own document, so whatever is loaded there is what
    // gets transformed.
    EXPECT_EQ(m.xsProcessor().SourceDocument(), &m.xoDocument());
    EXPECT_TRUE(m.GetCachedColStatusIcon(csUndefined).isEmpty());
    EXPECT_EQ(SharedLanguageTable(), &m.siLangShared);
    module.reset();
    EXPECT_EQ(dmGlobal, nullptr);
    // The table is a member of the module, so the shared pointer must be cleared with it and not
    // left dangling.
    EXPECT_EQ(SharedLanguageTable(), nullptr);
}

TEST_F(GlobalModule, PickListValuesAddTheirIconsToTheListIcons)
{
    QTemporaryDir dir;
    const QString picture = dir.filePath(QStringLiteral("icon.png"));
    // Neither square nor of icon size, so the sizes checked below prove that the picture was
    // scaled.
    ASSERT_TRUE(QImage(40, 30, QImage::Format_RGB32).save(picture));
    TdmGlobal& m = Module();
    // The size before adding is the index a new icon gets: with the 25 icons of a new module, the
    // picture becomes number 25.
    const int before = static_cast<int>(m.cxListIcons().size());

    TLookupItem item(nullptr, nullptr);
    item.SetImagePath(picture);
    EXPECT_EQ(item.ImageIndexNormal(), before);
    ASSERT_EQ(m.cxListIcons().size(), before + 1);
    EXPECT_EQ(m.cxListIcons().last().size(), QSize(16, 16));
    // The scaled icon lives in a list of its own, so its index is checked against that list and
    // not against the normal one.
    const int scaled = item.ImageIndexScaled();
    EXPECT_EQ(scaled, static_cast<int>(m.cxListIconsScaled().size()) - 1);
    EXPECT_EQ(m.cxListIconsScaled().last().size(), m.ScaledIconSize());

    // Without the module, a picture cannot be added.
    module.reset();
    // A second item, as the first one has already been given its index. With the module gone there
    // is no list to add to, and the index is -1.
    TLookupItem later(nullptr, nullptr);
    later.SetImagePath(picture);
    EXPECT_EQ(later.ImageIndexNormal(), -1);
}

namespace {
// Copies the received item pointers into a list of the test, because the process itself is owned
// by the caller and may be gone when the test looks.
class TListRecordingSubmit : public TSubmitProcess {
public:
    explicit TListRecordingSubmit(std::vector<TDataItem*>& received) : mReceived(received) {}
    void SubmitItemList(TDataRefList* list, bool, QString&, QString&) override
    {
        // A null list counts as nothing submitted.
        if (list)
            for (TDataItem* item : *list)
                mReceived.push_back(item);
    }
    std::vector<TDataItem*>& mReceived;
};
} // namespace

TEST_F(GlobalModule, SubmittingOneItemSubmitsAListOfIt)
{
    std::vector<TDataItem*> received;
    TdmGlobal::SetSubmitFactory([&received](QObject*) -> std::unique_ptr<TSubmitProcess> {
        return std::make_unique<TListRecordingSubmit>(received);
    });
    ik::test::TTestRoot root;
    ik::test::TTestItem item(&root, &root);
    // The module has to wrap the single item in a list, since the process accepts only lists.
    Module().SubmitToAlmanex(&item, nullptr);
    EXPECT_EQ(received, (std::vector<TDataItem*>{&item}));
    received.clear();
    // Passing no item must not produce a list with a null entry; it does not matter whether the
    // process is asked at all.
    Module().SubmitToAlmanex(nullptr, nullptr);
    EXPECT_TRUE(received.empty());
    // The factory refers to a local variable, which is gone before TearDown runs, so it is removed
    // here already.
    TdmGlobal::SetSubmitFactory(nullptr);
}
