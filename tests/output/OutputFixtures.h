#pragma once
// A comic collection of numbered issues for the output tests, and small
// print templates written to a temporary folder.
#include "comic/ComicFixtures.h"
#include "support/GlobalPrefsScope.h"

#include <QDir>
#include <QFile>

namespace ik::test {

struct TOutputCollection {
    GlobalPrefsScope prefs;
    TComicTexts texts;
    TComicFileRoot root;
    TDataRefList items{nullptr, nullptr};

    explicit TOutputCollection(int count)
    {
        for (int i = 1; i <= count; ++i) {
            TComic* comic = root.AddComic();
            comic->SetIssueNr(i);
            items.Add(comic);
        }
    }
};

inline void WriteText(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

} // namespace ik::test
