#pragma once
// The older export of the collection as plain-text notes into the Notes
// folder of a player mounted as a drive: a list note per group value (per
// series for comics), or a detail note per comic in a folder per group.
#include "services/fProcess.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class TDataField;
class TDataFieldRefList;
class TDataItem;
class TDataListBase;
class TLookupItem;

class TIPodProcess : public TProcess {
public:
    // A list note stays within this many characters.
    static constexpr int kMaxNoteChars = 4096;
    // The player shows at most this many note files.
    static constexpr int kMaxDetailNotes = 1000;

    explicit TIPodProcess(QObject* ownerForm);
    ~TIPodProcess() override;

    virtual bool Init();
    // Runs the export under the progress window.
    void DoExport();

    QString mTargetFolder;
    bool mDoDetails = false;
    bool mDoCustomFields = false;
    int mGroupFieldID = 10;
    int mSortFieldID = 38;
    int mSortDirection = 1;
    int mCollectionStatusFilter = 0;
    TDataFieldRefList* mExportFields = nullptr;
    TDataListBase* mItemList = nullptr;
    bool mShowCS = false;

    // The list note(s) of one group: parts within the size, the title line
    // in the first only; returns the files written.
    QStringList WriteListNotes(const std::vector<TDataItem*>& items, const QString& title, const QString& path);
    void WriteCustomDetailPage(TDataItem* item, const QString& path);
    // A note: the code page of the player's notes, CR LF line ends.
    static void SaveNote(const QStringList& lines, const QString& path);
    static QString TitleLine(const QString& title);
    // The status letter of a collection status; empty for none.
    static QString StatusLetter(int status);

protected:
    virtual void ExportDefaultDetailPage(TDataItem* item, const QString& outputFilename) = 0;
    virtual void AddDefaultDetailPageContent(TDataItem*, QStringList&) {}
    virtual QString GetItemListDescriptor(TDataItem* item) = 0;
    virtual QString GetItemTitle(TDataItem* item) = 0;

private:
    void Export();
    bool PrepareTarget();
};

class TComicIPodProcess : public TIPodProcess {
public:
    using TIPodProcess::TIPodProcess;

protected:
    void ExportDefaultDetailPage(TDataItem* item, const QString& outputFilename) override;
    QString GetItemListDescriptor(TDataItem* item) override;
    QString GetItemTitle(TDataItem* item) override;
};
