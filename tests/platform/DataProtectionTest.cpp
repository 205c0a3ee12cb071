/*
 * Checks that protected data opens again only when it is unchanged and the key is the same. The
 * key file's path is state shared by the protect and unprotect calls, so the fixture points it
 * into a temporary folder before each test and resets it afterwards. The first protect call
 * creates the key file if there is none.
 */
#include "platform/protect/DataProtection.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class DataProtectionTest : public testing::Test {
protected:
    void SetUp() override { SetDataProtectionKeyFile(mDir.path() + QStringLiteral("/key")); }
    void TearDown() override { SetDataProtectionKeyFile(QString()); }

    QTemporaryDir mDir;
};

TEST_F(DataProtectionTest, SecretsComeBackOnlyUnchangedAndForTheSameKey)
{
    // Covers empty data, and bytes with an embedded zero, whose length is given because a C string
    // would end there.
    for (const QByteArray& plain : {QByteArray(), QByteArray("pw"), QByteArray(1000, 'x'), QByteArray("\0\xff\x80", 3)}) {
        const QByteArray sealed = ProtectData(plain);
        ASSERT_FALSE(sealed.isEmpty());
        // Every array contains the empty one, so the check makes sense only for longer data.
        if (plain.size() >= 2) {
            EXPECT_FALSE(sealed.contains(plain));
        }
        const auto opened = UnprotectData(sealed);
        ASSERT_TRUE(opened.has_value());
        EXPECT_EQ(*opened, plain);
    }
    const QByteArray sealed = ProtectData("secret");
    EXPECT_NE(sealed, ProtectData("secret")) << "a fresh nonce every time";
    // One bit is flipped in each byte in turn, so no part of the sealed form may go unchecked.
    for (qsizetype i = 0; i < sealed.size(); ++i) {
        QByteArray changed = sealed;
        changed[i] = static_cast<char>(changed[i] ^ 0x01);
        EXPECT_FALSE(UnprotectData(changed).has_value()) << "byte " << i;
    }
    EXPECT_FALSE(UnprotectData(sealed.left(sealed.size() - 1)).has_value());
    EXPECT_FALSE(UnprotectData(QByteArray()).has_value());

    // The key file is the user's alone; another key opens nothing.
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
        | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    const QFileDevice::Permissions permissions = QFile::permissions(mDir.path() + QStringLiteral("/key"));
    EXPECT_TRUE(permissions.testFlag(QFileDevice::ReadOwner));
    EXPECT_FALSE(permissions & others);
    SetDataProtectionKeyFile(mDir.path() + QStringLiteral("/other-key"));
    EXPECT_FALSE(UnprotectData(sealed).has_value());
}

TEST_F(DataProtectionTest, DamagedKeyFileIsKeptAndNothingIsProtected)
{
    QFile key(mDir.path() + QStringLiteral("/key"));
    ASSERT_TRUE(key.open(QIODevice::WriteOnly));
    key.write("short");
    key.close();
    // An empty result means failure here, since even empty data seals to something that is not
    // empty.
    EXPECT_TRUE(ProtectData("pw").isEmpty());
    ASSERT_TRUE(key.open(QIODevice::ReadOnly));
    EXPECT_EQ(key.readAll(), QByteArray("short"));
}

} // namespace
