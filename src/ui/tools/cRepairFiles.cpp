/*
 * Proposes new folders for file links whose old paths are broken. TFileMatch splits an old path
 * into folder and name and scores a found file against it; TRepairFileProcess gathers the files of
 * a folder tree, picks the best-scoring folder for each match and then settles files claimed by
 * several links. ReplaceFolders is the other way to a proposal and works on the folder text alone,
 * without looking at the disk. Results are left in the matches as a new folder and a tied flag; no
 * link is rewritten here.
 */
#include "ui/tools/cRepairFiles.h"

#include "model/cData.h"
#include "services/MessageDialogs.h"
#include "services/fProcess.h"

#include <QDir>
#include <QHash>

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

QString Text(const char* key, const char* english)
{
    return LangText(QString::fromLatin1(key), QString::fromUtf8(english));
}

int LastDelimiter(const QString& path)
{
    for (int i = path.size() - 1; i >= 0; --i)
        if (IsPathDelimiter(path[i]))
            return i;
    return -1;
}

bool HasDelimiter(const QString& path)
{
    return LastDelimiter(path) >= 0;
}

// Without its trailing delimiter, doubled delimiters made single.
QString Normalised(QString folder)
{
    // Match relies on this: with a trailing delimiter left on, the last folder name would be an
    // empty text.
    while (!folder.isEmpty() && IsPathDelimiter(folder.back()))
        folder.chop(1);
    // A doubled delimiter would likewise yield an empty name between two folders and end the
    // comparison in Match too early.
    folder.replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
    folder.replace(QStringLiteral("//"), QStringLiteral("/"));
    return folder;
}

QString WithDelimiter(const QString& folder, QChar delimiter)
{
    if (folder.isEmpty() || IsPathDelimiter(folder.back()))
        return folder;
    return folder + delimiter;
}

QChar DelimiterOf(const QString& path)
{
    const int at = LastDelimiter(path);
    // Keeps the style a path already uses; a text without any delimiter falls back to "/".
    return at >= 0 ? path[at] : QLatin1Char('/');
}

QString ToQString(const fs::path& path)
{
    return QString::fromStdString(path.string());
}

} // namespace

bool IsPathDelimiter(QChar c)
{
    return c == QLatin1Char('/') || c == QLatin1Char('\\');
}

TFileMatch::TFileMatch(TDataItem* item, TDataField* field, const QString& path, TDataItem* owner)
    : mItem(item), mOwner(owner ? owner : item), mField(field)
{
    // The delimiter stays with the folder, so folder plus name gives the path back: "a/b.jpg"
    // becomes "a/" and "b.jpg". A path without a delimiter gets an empty folder.
    const int at = LastDelimiter(path);
    mFilename = path.mid(at + 1);
    mOldFolder = at >= 0 ? path.left(at + 1) : QString();
}

int TFileMatch::Match(const QString& newFile) const
{
    const int at = LastDelimiter(newFile);
    if (newFile.mid(at + 1).compare(mFilename, Qt::CaseInsensitive) != 0)
        return 0;
    QString found = Normalised(at >= 0 ? newFile.left(at) : QString());
    QString old = Normalised(mOldFolder);
    int score = 1;
    bool equal = true;
    // The first part of a path, which has no delimiter before it, is not compared. Old
    // "C:\Comics\Covers\" and found "/home/Comics/Covers/a.jpg" start at 1, go to 2 for "Covers"
    // and to 3 for "Comics"; then only "C:" is left of the old folder and the loop ends.
    while (equal && HasDelimiter(found) && HasDelimiter(old)) {
        const int foundAt = LastDelimiter(found);
        const int oldAt = LastDelimiter(old);
        equal = found.mid(foundAt + 1).compare(old.mid(oldAt + 1), Qt::CaseInsensitive) == 0;
        found.truncate(foundAt);
        old.truncate(oldAt);
        // Counted for a differing name as well, so with the same file name "/x/b/" against "/y/c/"
        // scores 2, while a found file directly in the root scores 1.
        ++score;
    }
    return score;
}

QString CommonFolder(const TFileMatchList& matches)
{
    QString candidate;
    bool started = false;
    for (const auto& match : matches) {
        const QString& old = match->OldFolder();
        if (old.isEmpty())
            continue;
        if (!started) {
            candidate = old;
            started = true;
            continue;
        }
        while (HasDelimiter(candidate) &&
               !(candidate.size() < old.size() && old.left(candidate.size()).compare(candidate, Qt::CaseInsensitive) == 0))
            candidate.truncate(LastDelimiter(candidate));
    }
    // The loop cuts the candidate off at a delimiter and loses that too, so it is put back here.
    // Two old folders "/a/b/" shorten the candidate to "/a/b", and the result is "/a/b/" again.
    return WithDelimiter(candidate, DelimiterOf(candidate));
}

void ReplaceFolders(TFileMatchList& matches, const QString& source, const QString& destination)
{
    if (source.isEmpty() || destination.isEmpty())
        return;
    for (auto& match : matches) {
        // Starts from the old folder, not from an earlier proposal, so running it again with other
        // texts does not build on the last result. Where the source does not occur, the proposal
        // equals the old folder.
        QString folder = match->OldFolder();
        folder.replace(source, destination, Qt::CaseSensitive);
        match->SetNewFolder(WithDelimiter(folder, DelimiterOf(folder)));
    }
}

TRepairFileProcess::TRepairFileProcess(QObject* owner) : mOwner(owner)
{
    onFolderError = [](const QString& message) { ShowInfoMessage(message); };
}

void TRepairFileProcess::FindFileMatchesInFolder(const QString& baseFolder, TFileMatchList& matches, bool recurse)
{
    mFiles.clear();
    TProcess process(mOwner);
    process.SetMaxValue(100);
    process.SetCaption(Text("IDS_11", "Search system for files"));
    process.SetMessage(Text("IDS_12", "Searching..."));
    process.InitProcess();
    int step = 0;
    bool stopped = false;
    // Our own walk rather than the recursive iterator: a folder that cannot
    // be read is reported and skipped while its parent's walk goes on, and
    // links to folders are never followed (they may loop).
    std::function<void(const fs::path&)> walk = [&](const fs::path& folder) {
        process.SetMessage(FormatMessageTemplate(Text("IDS_10", "Searching %s"),
                                                 {WithDelimiter(ToQString(folder), QLatin1Char('/'))}));
        std::error_code error;
        fs::directory_iterator it(folder, fs::directory_options::none, error);
        if (error) {
            onFolderError(QStringLiteral("%1: %2").arg(ToQString(folder), QString::fromStdString(error.message())));
            return;
        }
        for (; !stopped && it != fs::directory_iterator(); it.increment(error)) {
            if (error)
                break;
            const fs::directory_entry& entry = *it;
            const QString name = ToQString(entry.path().filename());
            if (name.startsWith(QLatin1Char('.')))
                continue;
            // The error_code overloads do not throw: an entry whose kind cannot be read counts as
            // neither folder nor file and is passed over.
            std::error_code kind;
            // The folder and file tests below follow links, so a link has to be recognised
            // separately. Linked folders are not entered, but a link to a regular file is gathered
            // like the file.
            const bool link = entry.is_symlink(kind);
            if (entry.is_directory(kind)) {
                if (recurse && !link)
                    walk(entry.path());
                continue;
            }
            if (!entry.is_regular_file(kind) || name.endsWith(QStringLiteral(".lnk"), Qt::CaseInsensitive))
                continue;
            mFiles << ToQString(entry.path());
            // The number of files is unknown during the walk, so the bar just runs round: file 99
            // shows 99 and file 100 starts again at 0.
            process.UpdateProgressBar(++step % 100);
            if (process.Cancelled())
                stopped = true;
        }
        // A failing increment may also end the iterator, in which case the loop's own check is not
        // reached; testing again here still reports the folder.
        if (error && !stopped)
            onFolderError(QStringLiteral("%1: %2").arg(ToQString(folder), QString::fromStdString(error.message())));
    };
    walk(fs::path(QDir::cleanPath(baseFolder).toStdString()));

    if (!mFiles.isEmpty() && !matches.empty()) {
        process.SetCaption(Text("strFindingBestMatches", "Finding best matches for missing files"));
        process.SetMessage(Text("strMatching", "Matching..."));
        process.SetMaxValue(100);
        // Only files of the same name can score: each match looks at those
        // alone, in the order they were gathered, so the first best one wins.
        QHash<QString, QList<int>> byName;
        for (int i = 0; i < mFiles.size(); ++i)
            byName[mFiles[i].mid(LastDelimiter(mFiles[i]) + 1).toCaseFolded()].append(i);
        // A wide type, so that multiplying by 100 for the percentage does not overflow an int with
        // many matches.
        qsizetype done = 0;
        std::vector<int> bestScores(matches.size(), 0);
        for (std::size_t m = 0; m < matches.size(); ++m) {
            TFileMatch& match = *matches[m];
            int best = 0;
            // Tells whether two different folders share the best score so far. Scores 2 and 2 from
            // different folders set it, and a later 3 clears it again; two equal scores from the
            // same folder do not count as a tie.
            bool tied = false;
            QString folder;
            for (int index : byName.value(match.Filename().toCaseFolded())) {
                const QString& file = mFiles[index];
                const int score = match.Match(file);
                // Keeps the trailing delimiter, because the new folder and the file name are later
                // joined without one.
                const QString fileFolder = file.left(LastDelimiter(file) + 1);
                if (score > 0 && score > best) {
                    best = score;
                    tied = false;
                    folder = fileFolder;
                } else if (score > 0 && score == best && fileFolder != folder) {
                    tied = true; // equally good folders: neither is the right one
                }
            }
            match.SetTied(tied);
            if (!tied && best > 0) {
                match.SetNewFolder(folder);
                bestScores[m] = best;
            }
            process.UpdateProgressBar(static_cast<int>(++done * 100 / qsizetype(matches.size())));
        }
        // Has to wait until each match has its proposal, since it compares the claims of all links
        // on one file.
        GiveEachFileToOneLink(matches, bestScores);
    }
    process.ExitProcess();
}

void TRepairFileProcess::GiveEachFileToOneLink(TFileMatchList& matches, const std::vector<int>& scores)
{
    // A found file belongs to one old file: links of different old files
    // proposing it keep it only for the best score, and none keep it on a tie.
    struct TClaim {
        int best = 0;
        QString oldPath;
        bool shared = false;
    };
    QHash<QString, TClaim> claims;
    // Case is folded in both keys, in line with the name comparison, so spellings that differ only
    // in case count as one file.
    const auto key = [](const TFileMatch& match) { return (match.NewFolder() + match.Filename()).toCaseFolded(); };
    const auto oldPath = [](const TFileMatch& match) { return (match.OldFolder() + match.Filename()).toCaseFolded(); };
    for (std::size_t m = 0; m < matches.size(); ++m) {
        const TFileMatch& match = *matches[m];
        if (match.NewFolder().isEmpty())
            continue;
        TClaim& claim = claims[key(match)];
        // An empty old path marks a claim just created. A better score takes the file over and
        // also ends a tie among weaker links: scores 3, 3 and 4 from three old files leave it with
        // the third.
        if (claim.oldPath.isEmpty() || scores[m] > claim.best) {
            claim.shared = false;
            claim.best = scores[m];
            claim.oldPath = oldPath(match);
        } else if (scores[m] == claim.best && claim.oldPath != oldPath(match)) {
            claim.shared = true;
        }
    }
    // A second pass is needed because a later link can still outbid or tie an earlier one. Links
    // with the same old path all keep the file, so several items that used one picture are
    // repaired together.
    for (std::size_t m = 0; m < matches.size(); ++m) {
        TFileMatch& match = *matches[m];
        if (match.NewFolder().isEmpty())
            continue;
        const TClaim& claim = claims[key(match)];
        if (claim.shared || claim.oldPath != oldPath(match)) {
            match.SetNewFolder(QString());
            match.SetTied(true);
        }
    }
}
