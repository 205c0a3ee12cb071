// Small readers of outside bytes that have no fuzz target of their own: the
// first byte of an input picks one, the rest is what it reads.
//  0  a DNS-SD TXT record a phone on the network announces
//  1  a language file (a user may put any file in its place)
//  2  the settings file (another program or a damaged disk may have written it)
//  3  a message of the phone-scanner socket
#include "online/cKVXScanner.h"
#include "platform/registry/Registry.h"
#include "services/cLangFile.h"
#include "sync/cBonjour.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

enum TReader : std::uint8_t { rdTxtRecord, rdLanguageFile, rdSettingsFile, rdScannerMessage, rdReaderCount };

QCoreApplication* gApplication = nullptr;
QTemporaryDir* gFolder = nullptr;
TKVXScanner* gScanner = nullptr;

void TearDown()
{
    delete gScanner;
    delete gFolder;
    delete gApplication;
}

void ReadTxtRecord(const QByteArray& txt)
{
    TBonjourService service;
    service.mTxt = txt;
    // A value is letters and digits only, whatever the record holds.
    for (const QString& value : {service.ServiceType(), service.ServiceDevice(), BonjourTxtValue(txt, "ip")})
        for (const QChar c : value)
            if (!c.isLetterOrNumber())
                std::abort();
    service.ServiceVersion();
}

void ReadLanguageFile(const QByteArray& bytes)
{
    const TLangFile file = TLangFile::Parse(bytes);
    for (const TLangFileError& error : file.Errors())
        if (error.line < 0)
            std::abort();
    file.ErrorLines();
}

void ReadSettingsFile(const QByteArray& bytes)
{
    const QString name = gFolder->filePath(QStringLiteral("settings.ini"));
    {
        QFile file(name);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return;
        file.write(bytes);
    }
    TRegistryHive hive(name);
    // Every key and value that was read can be walked and read again.
    QStringList keys{QString()};
    for (int i = 0; i < keys.size() && i < 256; ++i) {
        for (const QString& sub : hive.SubKeys(keys[i]))
            keys << TRegistryHive::JoinKey(keys[i], sub);
        for (const QString& value : hive.ValueNames(keys[i]))
            if (!hive.Value(keys[i], value))
                std::abort();
    }
    hive.LoadProblems();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    gApplication = new QCoreApplication(*argc, *argv);
    // In memory where the system has it: the settings reader reads a file.
    const QString base = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    gFolder = new QTemporaryDir(base + QStringLiteral("/ik_fuzz_local_XXXXXX"));
    gScanner = new TKVXScanner;
    std::atexit(TearDown);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const auto reader = static_cast<TReader>(data[0] % rdReaderCount);
    const QByteArray body(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    switch (reader) {
    case rdTxtRecord:
        ReadTxtRecord(body);
        break;
    case rdLanguageFile:
        ReadLanguageFile(body);
        break;
    case rdSettingsFile:
        ReadSettingsFile(body);
        break;
    case rdScannerMessage:
        gScanner->HandleMessage(QString::fromUtf8(body));
        break;
    case rdReaderCount:
        break;
    }
    return 0;
}
