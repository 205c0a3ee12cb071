/*
 * Gives the shell's file operations their windows by filling a TShellHost with callbacks and
 * handing it over. The confirmation and the progress window both take their title from
 * ShellOperationTitle, which reads the generic language table. The texts of kTexts are added to
 * that same table before the host is set, so the confirmation can look them up by key when it
 * runs.
 */
#include "ui/common/ShellOperationWindows.h"

#include "platform/shell/cShell.h"
#include "services/FileUtils.h"
#include "services/MessageDialogs.h"
#include "services/ProductInfo.h"
#include "services/dLocalisation.h"
#include "services/fProcess.h"
#include "ui/common/fURLMessage.h"

#include <QApplication>
#include <QFileInfo>

namespace {

const TLangDesignText kTexts[] = {
    {"strShell_ConfirmTrashOne", "Are you sure you want to move \"%s\" to the trash?"},
    {"strShell_ConfirmTrashMany", "Are you sure you want to move these %s items to the trash?"},
    {"strShell_ConfirmDeleteOne", "Are you sure you want to permanently delete \"%s\"?"},
    {"strShell_ConfirmDeleteMany", "Are you sure you want to permanently delete these %s items?"},
};

QString GenericText(const char* key)
{
    return dmLocalisation().siLangGeneric.GetText(QString::fromLatin1(key));
}

QWidget* OwnerWindow(QObject* owner)
{
    // The cast gives null for a null owner as well as for an object that is no widget, so both end
    // up with the active window.
    if (auto* widget = qobject_cast<QWidget*>(owner))
        return widget->window();
    return QApplication::activeWindow();
}

// The program's progress window (a TProcess) for one file operation.
class TShellProgressWindow final : public TShellProgress {
public:
    // The process starts in the constructor and ends in the destructor, so releasing the object
    // closes it on every way out of an operation, early returns included. The title also serves as
    // the message until the first step names a file.
    TShellProgressWindow(QObject* owner, const QString& title, int total)
        : mProcess(owner)
    {
        mProcess.SetCaption(title);
        mProcess.SetMessage(title);
        mProcess.SetMaxValue(total);
        mProcess.SetCancelOnEscape(true);
        mProcess.InitProcess();
    }
    ~TShellProgressWindow() override { mProcess.ExitProcess(); }

    // Returns false once the process has been stopped. The unnamed second argument is not used, as
    // the maximum was set at construction.
    bool Step(int done, int, const QString& currentName) override
    {
        mProcess.SetMessage(currentName);
        mProcess.UpdateProgressBar(done);
        return !mProcess.Stopped();
    }

private:
    TProcess mProcess;
};

} // namespace

QString ShellOperationTitle(TShellFileOperation operation)
{
    switch (operation) {
    case TShellFileOperation::Delete:
        return GenericText("IDS_6");
    case TShellFileOperation::Copy:
        return GenericText("IDS_7");
    case TShellFileOperation::Move:
        return GenericText("IDS_8");
    case TShellFileOperation::Rename:
        return GenericText("IDS_9");
    }
    // A value that matches no case gets an empty title.
    return {};
}

void InstallShellOperationWindows()
{
    TLangTable& generic = dmLocalisation().siLangGeneric;
    // Only missing keys are added, so a text the table already holds is kept over the English one
    // here.
    for (const TLangDesignText& row : kTexts)
        if (!generic.HasDesignText(TLangSection::Strings, QString::fromLatin1(row.key)))
            generic.AddText(QString::fromLatin1(row.key), QString::fromUtf8(row.english));

    TShellHost host;
    host.moveToTrash = [](const QString& path) { return DeleteToRecycleBin(path); };
    host.confirmDelete = [](QObject* owner, const QStringList& files, bool toBin) {
        // One file is asked about by name and several by number: "/a/b.jpg" alone gives "b.jpg",
        // five files give "5". An empty list takes the plural text with "0", which keeps first()
        // from being called on it.
        const bool one = files.size() == 1;
        const char* key = toBin ? (one ? "strShell_ConfirmTrashOne" : "strShell_ConfirmTrashMany")
                                : (one ? "strShell_ConfirmDeleteOne" : "strShell_ConfirmDeleteMany");
        const QString argument = one ? QFileInfo(files.first()).fileName() : QString::number(files.size());
        const QString text = FormatMessageTemplate(GenericText(key), {argument});
        // Any result other than mrYes counts as a refusal.
        return TfmURLMessage::OpenForm(OwnerWindow(owner), ShellOperationTitle(TShellFileOperation::Delete), text,
                                       QString(), QString(), kMsgFlagYesNo, -1)
               == mrYes;
    };
    host.startProgress = [](QObject* owner, TShellFileOperation operation, int total) {
        return std::make_unique<TShellProgressWindow>(OwnerWindow(owner),
                                                      ShellOperationTitle(operation), total);
    };
    // The callbacks capture nothing, so they stay valid after this function and its locals are
    // gone.
    SetShellHost(std::move(host));
}
