#pragma once
// A folder on a full disk: a small file system of its own (tmpfs) where the
// test may mount one, else a file-size limit on the whole process (with
// SIGXFSZ ignored, so a write fails with EFBIG instead of ending the test).
// Reason() is the system's text the program should pass on.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <csignal>
#include <cstring>
#include <sys/mount.h>
#include <sys/resource.h>

namespace ik::test {

class TFullDisk {
public:
    // roomBytes: about what still fits (rounded to pages on a file system).
    explicit TFullDisk(qint64 roomBytes = 0)
    {
        const QByteArray folder = QFile::encodeName(mDir.path());
        const QByteArray options = "size=" + QByteArray::number(std::max<qint64>(roomBytes, 4096) + 4096) + ",mode=0777";
        mMounted = ::mount("tmpfs", folder.constData(), "tmpfs", 0, options.constData()) == 0;
        if (mMounted) {
            // The file system's own room less what the caller leaves.
            QFile filler(mDir.filePath(QStringLiteral(".filler")));
            if (filler.open(QIODevice::WriteOnly)) {
                const QByteArray page(4096, 'x');
                while (filler.write(page) == page.size() && filler.flush()) {
                }
                filler.close();
            }
            if (roomBytes > 0)
                filler.resize(std::max<qint64>(0, filler.size() - roomBytes));
            mReason = QString::fromLocal8Bit(std::strerror(ENOSPC));
            return;
        }
        std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &mOld);
        rlimit limit = mOld;
        limit.rlim_cur = static_cast<rlim_t>(std::max<qint64>(roomBytes, 1));
        mLimited = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
        mReason = QString::fromLocal8Bit(std::strerror(EFBIG));
    }
    ~TFullDisk()
    {
        Release();
    }
    TFullDisk(const TFullDisk&) = delete;
    TFullDisk& operator=(const TFullDisk&) = delete;

    // False when neither a file system nor a limit could be had.
    bool IsFull() const { return mMounted || mLimited; }
    bool IsFileSystem() const { return mMounted; }
    QString Folder() const { return mDir.path(); }
    QString FilePath(const QString& name) const { return mDir.filePath(name); }
    QString Reason() const { return mReason; }

    // Room again (the test checks what is left afterwards).
    void Release()
    {
        if (mMounted) {
            ::umount2(QFile::encodeName(mDir.path()).constData(), MNT_DETACH);
            mMounted = false;
        }
        if (mLimited) {
            ::setrlimit(RLIMIT_FSIZE, &mOld);
            mLimited = false;
        }
    }

private:
    QTemporaryDir mDir;
    bool mMounted = false;
    bool mLimited = false;
    rlimit mOld{};
    QString mReason;
};

} // namespace ik::test
