// The lock file: registration rules between clients, damaged and read-only
// lock files, the root's side with its questions, and real processes that
// share one lock file.
#include "model/ModelFixtures.h"
#include "platform/xml/XmlDocument.h"
#include "services/MessageDialogs.h"
#include "storage/cLockFile.h"
#include "support/FileBytes.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct TEntry {
    QString section;
    QString pcName;
    QString userName;
    bool operator==(const TEntry&) const = default;
};

void PrintTo(const TEntry& e, std::ostream* os)
{
    *os << e.section.toStdString() << ":" << e.pcName.toStdString() << "/" << e.userName.toStdString();
}

const TLockClient kAlicePc1{QStringLiteral("PC1"), QStringLiteral("alice")};
const TLockClient kAlicePc2{QStringLiteral("PC2"), QStringLiteral("alice")};
const TLockClient kBobPc1{QStringLiteral("PC1"), QStringLiteral("bob")};
const TLockClient kBobPc2{QStringLiteral("PC2"), QStringLiteral("bob")};

class LockFileTest : public ::testing::Test {
protected:
    QString Collection() const { return mDir.filePath(QStringLiteral("MyCollection.ikv")); }
    QString LockName() const { return mDir.filePath(QStringLiteral("MyCollection.ikvlck")); }

    struct TOutcome {
        bool result = false;
        bool readOnly = false;
        bool forced = false;
        bool openError = false;
        QString message;
    };
    TOutcome Register(const TLockClient& client, bool writable) const
    {
        TLockFile lock(client);
        TOutcome out;
        out.result = lock.RegisterWithLockFile(Collection(), writable, out.message, out.openError);
        out.readOnly = lock.ReadOnlyMode();
        out.forced = lock.ForcedReadOnly();
        return out;
    }
    bool Unregister(const TLockClient& client) const { return TLockFile(client).UnregisterWithLockFile(Collection()); }

    std::vector<TEntry> Entries() const
    {
        std::vector<TEntry> entries;
        TXmlDocument document;
        EXPECT_TRUE(document.LoadFromFile(TLockFile::GetLockFileName(Collection())));
        const TXmlElement info = document.DocumentElement();
        EXPECT_EQ(info.TagName(), QStringLiteral("lockinfo"));
        for (const TXmlElement& section : info.ChildElements())
            for (const TXmlElement& client : section.ChildElements(QStringLiteral("client")))
                entries.push_back({section.TagName(), client.Attribute(QStringLiteral("pcname")),
                                   client.Attribute(QStringLiteral("username"))});
        return entries;
    }
    void WriteLockFile(const QByteArray& bytes) const
    {
        QFile file(LockName());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    QByteArray LockBytes() const
    {
        QFile file(LockName());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir mDir;
};

TEntry Writer(const TLockClient& c) { return {QStringLiteral("writable"), c.pcName, c.userName}; }
TEntry Reader(const TLockClient& c) { return {QStringLiteral("readonly"), c.pcName, c.userName}; }

} // namespace

TEST_F(LockFileTest, LockFileNameFollowsTheOpenCollectionsExtension)
{
    EXPECT_EQ(TLockFile::GetLockFileName(QStringLiteral("/d/My.Comics.ikv")), QStringLiteral("/d/My.Comics.ikvlck"));
    ik::test::TTestRoot root;
    SetCurrentRoot(&root);
    EXPECT_EQ(TLockFile::GetLockFileName(QStringLiteral("/d/Comics.ikv")), QStringLiteral("/d/Comics.collck"));
    EXPECT_EQ(TLockFile::GetLockFileName(QStringLiteral("/d.x/Comics")), QStringLiteral("/d.x/Comics.collck"));
    SetCurrentRoot(nullptr);
}

TEST_F(LockFileTest, FirstOpenCreatesOneWriterAndClosingDeletesTheFile)
{
    const TOutcome first = Register(kAlicePc1, true);
    EXPECT_TRUE(first.result);
    EXPECT_FALSE(first.readOnly);
    EXPECT_TRUE(first.message.isEmpty());
    EXPECT_EQ(Entries(), std::vector<TEntry>{Writer(kAlicePc1)});
    EXPECT_FALSE(LockBytes().startsWith("\xEF\xBB\xBF"));

    EXPECT_TRUE(Unregister(kAlicePc1));
    EXPECT_FALSE(QFile::exists(LockName()));
}

TEST_F(LockFileTest, AnotherUsersWriterForcesReadOnlyAndNamesThatUser)
{
    Register(kAlicePc1, true);
    const TOutcome other = Register(kBobPc2, true);
    EXPECT_TRUE(other.result);
    EXPECT_TRUE(other.readOnly);
    EXPECT_TRUE(other.forced);
    EXPECT_FALSE(other.openError);
    EXPECT_TRUE(other.message.contains(QStringLiteral("alice")));
    EXPECT_TRUE(other.message.contains(QStringLiteral("PC1")));
    EXPECT_EQ(Entries(), (std::vector<TEntry>{Writer(kAlicePc1), Reader(kBobPc2)}));

    // Reading is no conflict; the reader leaves, the writer stays.
    EXPECT_TRUE(Unregister(kBobPc2));
    EXPECT_EQ(Entries(), std::vector<TEntry>{Writer(kAlicePc1)});
}

TEST_F(LockFileTest, SameUserOnSecondComputerBecomesSecondWriter)
{
    Register(kAlicePc1, true);
    const TOutcome second = Register(kAlicePc2, true);
    EXPECT_TRUE(second.message.isEmpty());
    EXPECT_FALSE(second.readOnly);
    EXPECT_EQ(Entries(), (std::vector<TEntry>{Writer(kAlicePc1), Writer(kAlicePc2)}));
}

TEST_F(LockFileTest, LeftBehindWriterEntryIsReusedWherever_ItStands)
{
    // After a crash on PC1: reopening registers again without a duplicate.
    Register(kAlicePc1, true);
    EXPECT_TRUE(Register(kAlicePc1, true).message.isEmpty());
    EXPECT_EQ(Entries(), std::vector<TEntry>{Writer(kAlicePc1)});

    // The same when the stale entry is the second writer.
    Register(kAlicePc2, true);
    EXPECT_TRUE(Register(kAlicePc2, true).message.isEmpty());
    EXPECT_EQ(Entries(), (std::vector<TEntry>{Writer(kAlicePc1), Writer(kAlicePc2)}));

    // Another user of the crashed computer is asked about the writer.
    const TOutcome bob = Register(kBobPc1, true);
    EXPECT_TRUE(bob.forced);
    EXPECT_FALSE(bob.message.isEmpty());
}

TEST_F(LockFileTest, OpeningReadOnlyRemovesThisComputersStaleWriterEntry)
{
    Register(kAlicePc1, true);
    const TOutcome reader = Register(kAlicePc1, false);
    EXPECT_TRUE(reader.readOnly);
    EXPECT_FALSE(reader.forced);
    EXPECT_EQ(Entries(), std::vector<TEntry>{Reader(kAlicePc1)});

    // Opening for writing again takes this computer off the readers.
    Register(kAlicePc1, true);
    EXPECT_EQ(Entries(), std::vector<TEntry>{Writer(kAlicePc1)});
}

TEST_F(LockFileTest, UnregisteringRemovesOnlyTheOwnEntryWhereverItStands)
{
    Register(kAlicePc1, true);
    Register(kAlicePc2, true);
    Register(kBobPc2, false);
    ASSERT_EQ(Entries(), (std::vector<TEntry>{Writer(kAlicePc1), Writer(kAlicePc2), Reader(kBobPc2)}));

    // The second writer's entry goes; the first writer's stays.
    EXPECT_TRUE(Unregister(kAlicePc2));
    EXPECT_EQ(Entries(), (std::vector<TEntry>{Writer(kAlicePc1), Reader(kBobPc2)}));

    // Another user of a writer's computer does not take the writer's entry.
    EXPECT_TRUE(Unregister(kBobPc1));
    EXPECT_EQ(Entries(), (std::vector<TEntry>{Writer(kAlicePc1), Reader(kBobPc2)}));

    // A computer without an entry leaves everything in place.
    EXPECT_TRUE(Unregister(TLockClient{QStringLiteral("PC9"), QStringLiteral("carol")}));
    EXPECT_EQ(Entries(), (std::vector<TEntry>{Writer(kAlicePc1), Reader(kBobPc2)}));

    Unregister(kBobPc2);
    Unregister(kAlicePc1);
    EXPECT_FALSE(QFile::exists(LockName()));
}

// Registering takes away only this client's own entries (same computer and
// same user); another user's entries on the same computer stay, so a later
// writer is still told of the live writer.
TEST_F(LockFileTest, RegisteringLeavesOtherUsersEntriesOnTheSameComputer)
{
    struct TStep {
        TLockClient client;
        bool writable;
        bool readOnly;
        bool forced;
    };
    struct TCase {
        const char* name;
        std::vector<TStep> steps;
        std::vector<TEntry> entries;
    };
    const std::vector<TCase> cases = {
        {"two users on one computer, writer and reader",
         {{kAlicePc1, true, false, false}, {kBobPc1, false, true, false}},
         {Writer(kAlicePc1), Reader(kBobPc1)}},
        {"writer, reader, second writer",
         {{kAlicePc1, true, false, false}, {kBobPc1, false, true, false}, {kBobPc2, true, true, true}},
         {Writer(kAlicePc1), Reader(kBobPc1), Reader(kBobPc2)}},
        {"the reader on the writer's computer opens for writing",
         {{kAlicePc1, true, false, false}, {kBobPc1, false, true, false}, {kBobPc1, true, true, true}},
         {Writer(kAlicePc1), Reader(kBobPc1)}},
        {"a writer beside another user's reader on the same computer",
         {{kBobPc1, false, true, false}, {kAlicePc1, true, false, false}},
         {Reader(kBobPc1), Writer(kAlicePc1)}},
        {"a stale writer entry of this very client, opened read-only",
         {{kAlicePc1, true, false, false}, {kAlicePc1, false, true, false}},
         {Reader(kAlicePc1)}},
        {"a stale reader entry of this very client, opened for writing",
         {{kBobPc1, false, true, false}, {kAlicePc1, false, true, false}, {kAlicePc1, true, false, false}},
         {Reader(kBobPc1), Writer(kAlicePc1)}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(LockName());
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const TStep& step = c.steps[i];
            const TOutcome out = Register(step.client, step.writable);
            EXPECT_TRUE(out.result) << "step " << i;
            EXPECT_EQ(out.readOnly, step.readOnly) << "step " << i;
            EXPECT_EQ(out.forced, step.forced) << "step " << i;
            EXPECT_EQ(out.message.isEmpty(), !step.forced) << "step " << i;
        }
        EXPECT_EQ(Entries(), c.entries);
    }
}

TEST_F(LockFileTest, ClientWithoutUserNameCountsAsTheCurrentUser)
{
    WriteLockFile("<lockinfo><writable><client pcname=\"PC1\"/></writable></lockinfo>");
    // Taken as alice's own entry on PC1: no question, no duplicate.
    const TOutcome alice = Register(kAlicePc1, true);
    EXPECT_TRUE(alice.message.isEmpty());
    EXPECT_EQ(Entries().size(), 1u);
    EXPECT_TRUE(Unregister(kAlicePc1));
    EXPECT_FALSE(QFile::exists(LockName()));
}

TEST_F(LockFileTest, DamagedLockFileIsReportedAndRebuiltWithThisClientOnly)
{
    for (const QByteArray& damaged : {QByteArray("<lockinfo><writable><client pcname="),
                                      QByteArray("\x00\x01garbage", 9), QByteArray("not xml at all")}) {
        WriteLockFile(damaged);
        const TOutcome out = Register(kAlicePc1, true);
        EXPECT_TRUE(out.result);
        EXPECT_FALSE(out.readOnly);
        EXPECT_FALSE(out.openError);
        EXPECT_FALSE(out.message.isEmpty());
        EXPECT_EQ(Entries(), std::vector<TEntry>{Writer(kAlicePc1)});
    }
}

TEST_F(LockFileTest, DocumentOfAnotherKindIsWrittenBackUnchanged)
{
    WriteLockFile("<?xml version=\"1.0\"?>\n<other><client pcname=\"X\"/></other>\n");
    const TOutcome out = Register(kAlicePc1, true);
    EXPECT_TRUE(out.result);
    EXPECT_TRUE(out.message.isEmpty());
    TXmlDocument document;
    ASSERT_TRUE(document.LoadFromBytes(LockBytes()));
    EXPECT_EQ(document.DocumentElement().TagName(), QStringLiteral("other"));
    EXPECT_EQ(document.DocumentElement().ElementsByTagName(QStringLiteral("client")).size(), 1u);
}

TEST_F(LockFileTest, ReadOnlyLockFileOpensInTheWantedModeWithoutWriting)
{
    const QByteArray content = "<lockinfo><writable><client pcname=\"PC2\" username=\"bob\"/></writable></lockinfo>";
    WriteLockFile(content);
    ASSERT_EQ(::chmod(QFile::encodeName(LockName()).constData(), 0444), 0);
    const TOutcome out = Register(kAlicePc1, true);
    EXPECT_TRUE(out.result);
    EXPECT_FALSE(out.openError);
    EXPECT_FALSE(out.readOnly);
    EXPECT_FALSE(out.message.isEmpty());
    EXPECT_EQ(LockBytes(), content);
    // Unregistering cannot open it either and leaves it alone.
    EXPECT_FALSE(Unregister(kAlicePc1));
    EXPECT_EQ(LockBytes(), content);
}

// The umask of the lock file's creator must not keep the other users who
// may write the collection's folder from taking the file over later.
TEST_F(LockFileTest, LockFileIsWritableForTheFoldersWriters)
{
    struct TCase {
        mode_t folder;
        mode_t lockFile;
    };
    const mode_t oldMask = ::umask(022);
    for (const TCase& c : {TCase{0755, 0644}, TCase{0775, 0664}, TCase{0777, 0666}, TCase{01777, 0666}}) {
        SCOPED_TRACE(c.folder);
        ASSERT_EQ(::chmod(QFile::encodeName(mDir.path()).constData(), c.folder), 0);
        QFile::remove(LockName());
        ASSERT_TRUE(Register(kAlicePc1, true).result);
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(LockName()).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, c.lockFile);
    }
    // A lock file left by an older version with the creator's umask is
    // widened by the next registration of its owner.
    WriteLockFile("<lockinfo><writable><client pcname=\"PC2\" username=\"bob\"/></writable></lockinfo>");
    ASSERT_EQ(::chmod(QFile::encodeName(LockName()).constData(), 0644), 0);
    Register(kAlicePc1, false);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(LockName()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0666u);
    ::umask(oldMask);
    ::chmod(QFile::encodeName(mDir.path()).constData(), 0700);
}

// What others may put at the lock file's name in a folder they write: a
// link to one of the owner's files, a second name of it, a FIFO, another
// user's file. None is written, truncated or widened, and neither
// registering nor unregistering waits on it; the collection opens read-only
// with a message.
TEST_F(LockFileTest, LockFileThatCannotBeTrustedIsLeftAloneAndOpensReadOnly)
{
    const QByteArray kTarget = "echo the owner's shell start file\n";
    QTemporaryDir home;
    const QByteArray target = QFile::encodeName(home.filePath(QStringLiteral("bashrc")));
    const QByteArray lock = QFile::encodeName(LockName());
    struct TCase {
        const char* name;
        std::function<bool()> plant; // false: cannot be set up here
    };
    const auto writeTarget = [&] {
        ik::test::WriteFile(QFile::decodeName(target), kTarget);
        return !::testing::Test::HasFatalFailure();
    };
    const TCase cases[] = {
        {"symbolic link", [&] { return ::symlink(target.constData(), lock.constData()) == 0; }},
        {"dangling symbolic link", [&] { return ::symlink((target + ".new").constData(), lock.constData()) == 0; }},
        {"hard link", [&] { return ::link(target.constData(), lock.constData()) == 0; }},
        {"FIFO", [&] { return ::mkfifo(lock.constData(), 0666) == 0; }},
        {"another user's file of another kind",
         [&] {
             WriteLockFile(kTarget);
             return ::geteuid() == 0 && ::chown(lock.constData(), 61001, 61001) == 0;
         }},
        {"own file of another kind put there by others",
         [&] {
             WriteLockFile(kTarget);
             return true;
         }},
    };
    const mode_t oldMask = ::umask(022);
    ASSERT_EQ(::chmod(QFile::encodeName(mDir.path()).constData(), 02775), 0);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        ::unlink(lock.constData());
        ASSERT_TRUE(writeTarget());
        ASSERT_EQ(::chmod(target.constData(), 0644), 0);
        if (!c.plant()) {
            EXPECT_NE(::geteuid(), 0u) << "could not set up"; // another user's file needs root
            continue;
        }
        struct stat before {};
        ASSERT_EQ(::lstat(lock.constData(), &before), 0);
        QElapsedTimer timer;
        timer.start();
        TLockFile registering(kAlicePc1);
        QString message;
        bool openError = true;
        EXPECT_TRUE(registering.RegisterWithLockFile(Collection(), true, message, openError));
        EXPECT_FALSE(openError);
        EXPECT_TRUE(registering.Untrusted());
        EXPECT_TRUE(registering.ReadOnlyMode());
        EXPECT_FALSE(message.isEmpty());
        EXPECT_FALSE(Unregister(kAlicePc1));
        EXPECT_LT(timer.elapsed(), 1000);

        struct stat after {};
        ASSERT_EQ(::lstat(lock.constData(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(ik::test::ReadFile(QFile::decodeName(target)), kTarget);
        struct stat targetStat {};
        ASSERT_EQ(::stat(target.constData(), &targetStat), 0);
        EXPECT_EQ(targetStat.st_mode & 07777, 0644u);
        if (S_ISREG(after.st_mode))
            EXPECT_EQ(LockBytes(), kTarget);
        // Nothing made through a dangling link either.
        EXPECT_FALSE(QFile::exists(QFile::decodeName(target) + QStringLiteral(".new")));
    }
    ::unlink(lock.constData());
    // Another user's real lock file in the shared folder is still taken over.
    WriteLockFile("<lockinfo><readonly><client pcname=\"PC2\" username=\"bob\"/></readonly></lockinfo>");
    if (::geteuid() == 0)
        ASSERT_EQ(::chown(lock.constData(), 61002, 61002), 0);
    const TOutcome shared = Register(kAlicePc1, true);
    EXPECT_TRUE(shared.message.isEmpty()) << shared.message.toStdString();
    EXPECT_FALSE(shared.readOnly);
    EXPECT_EQ(Entries(), (std::vector<TEntry>{Reader(kBobPc2), Writer(kAlicePc1)}));
    ::umask(oldMask);
    ::chmod(QFile::encodeName(mDir.path()).constData(), 0700);
}

TEST_F(LockFileTest, NoPathRegistersNothing)
{
    TLockFile lock(kAlicePc1);
    QString message = QStringLiteral("old");
    bool openError = true;
    EXPECT_FALSE(lock.RegisterWithLockFile(QString(), true, message, openError));
    EXPECT_TRUE(message.isEmpty());
    EXPECT_FALSE(openError);
    EXPECT_FALSE(lock.UnregisterWithLockFile(QString()));
}

// --- The root's side, with the user's answers ---

class RootLockFileTest : public LockFileTest {
protected:
    void TearDown() override
    {
        SetInfoMessageHandler(nullptr);
        SetYesNoHandler(nullptr);
    }
    void Answer(int answer)
    {
        SetYesNoHandler([this, answer](const QString& text) {
            mQuestions << text;
            return answer;
        });
        SetInfoMessageHandler([this](const QString& text) { mInfos << text; });
    }
    QStringList mQuestions;
    QStringList mInfos;
};

TEST_F(RootLockFileTest, AnsweringNoToTheOtherWriterOpensForcedReadOnly)
{
    const TLockClient other{QStringLiteral("elsewhere-") + TLockClient::Current().pcName,
                            QStringLiteral("not-") + TLockClient::Current().userName};
    Register(other, true);
    Answer(mrNo);
    ik::test::TTestRoot root;
    EXPECT_TRUE(OpenLockFile(root, Collection()));
    ASSERT_EQ(mQuestions.size(), 1);
    EXPECT_TRUE(mQuestions[0].contains(other.userName));
    EXPECT_TRUE(mQuestions[0].contains(QStringLiteral("\r\n")));
    EXPECT_TRUE(root.ModeReadOnly());
    EXPECT_TRUE(root.ForcedReadOnly());
    EXPECT_EQ(Entries(), (std::vector<TEntry>{Writer(other), Reader(TLockClient::Current())}));

    CloseLockFile(root, Collection());
    EXPECT_FALSE(root.ForcedReadOnly());
    EXPECT_EQ(Entries(), std::vector<TEntry>{Writer(other)});
}

// Two roots of this program share one entry (same computer, same user): a
// second root on the same file, as a merge loads it, leaves the entry to the
// first when it closes, also after a failed load.
TEST_F(RootLockFileTest, ASecondRootOnTheSameFileLeavesTheFirstRootsEntry)
{
    Answer(mrNo);
    ik::test::TTestRoot open;
    ik::test::TTestRoot second;
    open.SetFileName(Collection());
    SetCurrentRoot(&open);
    ASSERT_TRUE(OpenLockFile(open, Collection()));
    ASSERT_TRUE(OpenLockFile(second, mDir.path() + QStringLiteral("/./MyCollection.ikv")));
    CloseLockFile(second, mDir.path() + QStringLiteral("/./MyCollection.ikv"));
    CloseLockFile(second, Collection());
    EXPECT_EQ(Entries(), std::vector<TEntry>{Writer(TLockClient::Current())});
    // Another user still sees the writer.
    EXPECT_TRUE(Register(kBobPc2, true).forced);
    EXPECT_TRUE(mQuestions.isEmpty());

    CloseLockFile(open, Collection());
    EXPECT_EQ(Entries(), std::vector<TEntry>{Reader(kBobPc2)});
    SetCurrentRoot(nullptr);
}

TEST_F(RootLockFileTest, AnsweringYesRemovesTheLockAndOpensForWriting)
{
    const TLockClient other{QStringLiteral("elsewhere"), QStringLiteral("not-") + TLockClient::Current().userName};
    Register(other, true);
    Answer(mrYes);
    ik::test::TTestRoot root;
    EXPECT_TRUE(OpenLockFile(root, Collection()));
    EXPECT_EQ(mQuestions.size(), 1);
    EXPECT_FALSE(root.ModeReadOnly());
    EXPECT_FALSE(root.ForcedReadOnly());
    EXPECT_EQ(Entries(), std::vector<TEntry>{Writer(TLockClient::Current())});

    // Reset deletes the file and registers afresh.
    WriteLockFile("garbage");
    ResetLockFile(root, Collection());
    EXPECT_EQ(Entries(), std::vector<TEntry>{Writer(TLockClient::Current())});
    EXPECT_TRUE(OpenLockFile(root, QString()));
}

// --- Real processes on one lock file ---

namespace {

QString RunProbe(const QStringList& arguments)
{
    QProcess probe;
    probe.start(QStringLiteral(IK_LOCKFILE_PROBE), arguments);
    EXPECT_TRUE(probe.waitForFinished(30000));
    EXPECT_EQ(probe.exitCode(), 0);
    return QString::fromUtf8(probe.readAllStandardOutput()).trimmed();
}

} // namespace

TEST_F(LockFileTest, ProcessesWriterPlusWriterAndWriterPlusReader)
{
    EXPECT_EQ(RunProbe({"register", Collection(), "w", "PC1", "alice"}),
              QStringLiteral("result=1 readonly=0 forced=0 openerror=0 message="));
    // Another user's writer: forced read-only, told who writes.
    const QString bob = RunProbe({"register", Collection(), "w", "PC2", "bob"});
    EXPECT_TRUE(bob.startsWith(QStringLiteral("result=1 readonly=1 forced=1 openerror=0 message=")));
    EXPECT_TRUE(bob.contains(QStringLiteral("alice")) && bob.contains(QStringLiteral("PC1")));
    // A reader beside the writer: read-only as wanted, not forced.
    EXPECT_EQ(RunProbe({"register", Collection(), "r", "PC3", "carol"}),
              QStringLiteral("result=1 readonly=1 forced=0 openerror=0 message="));
    EXPECT_EQ(Entries(), (std::vector<TEntry>{Writer(kAlicePc1), Reader(kBobPc2),
                                              Reader({QStringLiteral("PC3"), QStringLiteral("carol")})}));
    for (const auto& [pc, user] : {std::pair{"PC2", "bob"}, {"PC3", "carol"}, {"PC1", "alice"}})
        EXPECT_EQ(RunProbe({"unregister", Collection(), pc, user}), QStringLiteral("result=1"));
    EXPECT_FALSE(QFile::exists(LockName()));
}

// Another user of the computer, with a group of its own: once the writer is
// gone without unregistering, that user can still open the lock file, is
// told of the writer it names (and so asked whether to remove it) instead of
// being told that the file is in use.
TEST_F(LockFileTest, ProcessesOfAnotherUserCanTakeOverTheLockFile)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as two users";
    for (QDir up(mDir.path()); up.cdUp();) {
        struct stat st {};
        if (::stat(QFile::encodeName(up.path()).constData(), &st) != 0 || (st.st_mode & S_IXOTH) == 0)
            GTEST_SKIP() << "other users cannot reach " << up.path().toStdString();
    }
    const mode_t oldMask = ::umask(022);
    ASSERT_EQ(::chmod(QFile::encodeName(mDir.path()).constData(), 0777), 0);
    EXPECT_EQ(RunProbe({"as", "61001", "register", Collection(), "w", "PC1", "alice"}),
              QStringLiteral("result=1 readonly=0 forced=0 openerror=0 message="));
    const QString bob = RunProbe({"as", "61002", "register", Collection(), "w", "PC1", "bob"});
    EXPECT_TRUE(bob.startsWith(QStringLiteral("result=1 readonly=1 forced=1 openerror=0 message="))) << bob.toStdString();
    EXPECT_TRUE(bob.contains(QStringLiteral("alice"))) << bob.toStdString();
    EXPECT_EQ(Entries(), (std::vector<TEntry>{Writer(kAlicePc1), Reader(kBobPc1)}));
    // Bob leaves; alice's entry stays, and her instance can still remove it.
    EXPECT_EQ(RunProbe({"as", "61002", "unregister", Collection(), "PC1", "bob"}), QStringLiteral("result=1"));
    EXPECT_EQ(RunProbe({"as", "61001", "unregister", Collection(), "PC1", "alice"}), QStringLiteral("result=1"));
    EXPECT_FALSE(QFile::exists(LockName()));

    // A lock file an older version left with mode 0644: not "in use" after
    // waiting, but at once the message that leads to the remove question.
    WriteLockFile("<lockinfo><writable><client pcname=\"PC1\" username=\"alice\"/></writable></lockinfo>");
    ASSERT_EQ(::chmod(QFile::encodeName(LockName()).constData(), 0644), 0);
    QElapsedTimer timer;
    timer.start();
    const QString legacy = RunProbe({"as", "61002", "register", Collection(), "w", "PC1", "bob"});
    EXPECT_LT(timer.elapsed(), 1400);
    EXPECT_TRUE(legacy.startsWith(QStringLiteral("result=1 readonly=0 forced=0 openerror=0 message=")))
        << legacy.toStdString();
    EXPECT_FALSE(legacy.endsWith(QStringLiteral("message="))) << legacy.toStdString();
    ::umask(oldMask);
}

TEST_F(LockFileTest, ProcessesRegisteringAtOnceLoseNoEntry)
{
    // Each instance holds the file only for its read-modify-write, so no
    // update overwrites another's. On a loaded machine an instance may give
    // up after its retries (the open error); then it must have changed
    // nothing, so the file holds exactly the instances that succeeded.
    constexpr int kInstances = 6;
    auto runAll = [](const std::function<QStringList(int)>& args) {
        std::vector<std::unique_ptr<QProcess>> probes;
        for (int i = 0; i < kInstances; ++i) {
            auto probe = std::make_unique<QProcess>();
            probe->start(QStringLiteral(IK_LOCKFILE_PROBE), args(i));
            probes.push_back(std::move(probe));
        }
        std::vector<QByteArray> outputs;
        for (auto& probe : probes) {
            EXPECT_TRUE(probe->waitForFinished(30000));
            outputs.push_back(probe->readAllStandardOutput());
        }
        return outputs;
    };
    auto pc = [](int i) { return QStringLiteral("PC%1").arg(i); };

    const std::vector<QByteArray> registered = runAll([&](int i) {
        return QStringList{"register", Collection(), "w", pc(i), "alice"};
    });
    std::vector<TEntry> expected;
    for (int i = 0; i < kInstances; ++i) {
        const QByteArray& out = registered[static_cast<std::size_t>(i)];
        if (out.contains("openerror=1"))
            continue;
        EXPECT_TRUE(out.startsWith("result=1 readonly=0")) << out.constData();
        expected.push_back(Writer({pc(i), "alice"}));
    }
    ASSERT_FALSE(expected.empty());
    std::vector<TEntry> entries = Entries();
    std::sort(entries.begin(), entries.end(), [](const TEntry& a, const TEntry& b) { return a.pcName < b.pcName; });
    EXPECT_EQ(entries, expected);

    const std::vector<QByteArray> unregistered = runAll([&](int i) {
        return QStringList{"unregister", Collection(), pc(i), "alice"};
    });
    std::vector<TEntry> left;
    for (int i = 0; i < kInstances; ++i) {
        const TEntry own = Writer({pc(i), "alice"});
        const bool wasThere = std::find(expected.begin(), expected.end(), own) != expected.end();
        if (wasThere && unregistered[static_cast<std::size_t>(i)].startsWith("result=0"))
            left.push_back(own);
    }
    if (left.empty()) {
        EXPECT_FALSE(QFile::exists(LockName()));
    } else {
        entries = Entries();
        std::sort(entries.begin(), entries.end(), [](const TEntry& a, const TEntry& b) { return a.pcName < b.pcName; });
        EXPECT_EQ(entries, left);
    }
}

TEST_F(LockFileTest, LockFileHeldByAnotherProcessIsWaitedForThenGivenUp)
{
    struct TCase {
        int holdMs;
        bool registered;
    };
    // Released within the retries: registered. Held past them: the open error.
    for (const TCase& c : {TCase{700, true}, TCase{4000, false}}) {
        QProcess holder;
        holder.start(QStringLiteral(IK_LOCKFILE_PROBE), {"hold", Collection(), QString::number(c.holdMs)});
        ASSERT_TRUE(holder.waitForReadyRead(10000));
        ASSERT_EQ(holder.readLine().trimmed(), QByteArray("held"));
        QElapsedTimer timer;
        timer.start();
        const TOutcome out = Register(kAlicePc1, true);
        EXPECT_EQ(out.result, c.registered) << c.holdMs;
        EXPECT_EQ(out.openError, !c.registered) << c.holdMs;
        EXPECT_EQ(out.message.isEmpty(), c.registered) << c.holdMs;
        if (!c.registered) {
            EXPECT_GE(timer.elapsed(), 1400); // waited 500 ms and 1000 ms
            // Unregistering while it is held leaves the file to its holder.
            EXPECT_FALSE(Unregister(kAlicePc1));
            EXPECT_TRUE(QFile::exists(LockName()));
        }
        holder.waitForFinished(10000);
        QFile::remove(LockName());
    }
}

// The root tells of a lock file it cannot trust without asking to remove it
// (removing would only drop the name others put there), and opens read-only.
TEST_F(RootLockFileTest, LockFileThatCannotBeTrustedIsToldAndOpensReadOnly)
{
    QTemporaryDir home;
    const QString target = home.filePath(QStringLiteral("bashrc"));
    ik::test::WriteFile(target, "alias ls=ls\n");
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(LockName()).constData()), 0);
    Answer(mrYes);
    ik::test::TTestRoot root;
    EXPECT_TRUE(OpenLockFile(root, Collection()));
    EXPECT_TRUE(root.ModeReadOnly());
    EXPECT_TRUE(mQuestions.isEmpty()) << mQuestions.join(QStringLiteral("|")).toStdString();
    ASSERT_EQ(mInfos.size(), 1);
    CloseLockFile(root, Collection());
    EXPECT_EQ(ik::test::ReadFile(target), QByteArray("alias ls=ls\n"));
    EXPECT_TRUE(QFileInfo(LockName()).isSymLink());
}
