#pragma once
// The HTML export: a small web site of the chosen items in a folder. One or
// more index pages made with an index template (paged, one long list, or
// paged by first letter, with navigation blocks), one details page per item
// made with the export-details template, the style sheets of both,
// thumbnails for the index and scaled copies of the covers.
#include "output/IndexFieldUse.h"
#include "output/cXmlProcess.h"

#include <QString>
#include <QStringList>
#include <vector>

class TDataField;
class TDataItem;

// The image side: thumbnails and scaled copies of the covers on the
// thumbnail loader's five threads.
class TExportProcess : public TXmlProcess {
public:
    TExportProcess(QObject* ownerForm, TRootItem* root);

    // Thumbnails (isThumb) or scaled copies of every item's covers in the
    // export folder (its "images" folder with useImagesSubDir); false when
    // the process was stopped.
    bool GenerateThumbnails(int thumbSize, int thumbHeight, bool isThumb, bool useOriginalExtension,
                            bool useImagesSubDir);
    bool CopyImageFiles();

    // The program folder's placeholder picture for items without a cover.
    QString mPlaceholderImage;

    bool mCopyImages = true;
    int mThumbnailSize = 100;
    int mMaxImageSize = -1;
    int mMaxImageHeight = -1;
    int mJpegQuality = 80;
    QString mDestinationFolder;
    bool mOverwriteExistingFiles = false;
    QStringList mIndexPageNames;
    QString mWatermarkText;
    std::vector<int> mItemsPerIndexPageCount;

protected:
    // The export folder + "/" + name.
    QString DestinationFile(const QString& name) const;
};

class TExportHtmlProcess : public TExportProcess {
public:
    TExportHtmlProcess(QObject* ownerForm, TRootItem* root);

    bool Init() override;
    // Runs the whole export; true when it finished without being cancelled
    // or failing.
    bool DoExport();

    // The index pages' split and names for pages of pageSize items.
    void BuildIndexPages(int pageSize);
    // The key of a first-letter page: "None", "0-9", "Other" or the letter.
    QString GetFirstLetterKey(TDataItem* item) const;
    // The navigation blocks of an index page and of a details page.
    void AddIndexNavigation(int page);
    void AddDetailsNavigation(int index);
    // The file name of index page p (index.html, index1.html, ...).
    QString IndexPageFileName(int page) const;
    // The same name as a link from a page beside it (percent-encoded).
    QString IndexPageLink(int page) const;

    QString mIndexTemplateFile;
    QString mDetailsTemplateFile;
    QString mDetailsCSSFile;
    // The index pages' look; empty: the CSS file beside the index template.
    QString mIndexCSSFile;
    bool mCreateThumbnails = true;
    bool mCreateDetailPages = false;
    QString mIndexFilename;
    int mItemsPerIndexPage = 20;
    int mIndexTableNumCols = 5;
    bool mInsertNavigationBlock = false;
    TDataField* mSortField = nullptr;
    int mNavLinkType = 0;
    bool mThumbShowCaption = true;
    bool mPassCustomizeTemplateParams = false;
    // The last error of a run, also shown in its information dialog.
    QString mError;

protected:
    // An index page's items keep only what the index template reads.
    void ItemElementAdded(TXmlElement& element) override;

private:
    bool WriteIndexPages();
    bool WriteIndexPageFiles();
    bool CreateDetailPages();
    bool SaveResult(const QString& fileName);
    bool StoppedWithMessage();

    QString mIndexBase;
    QString mIndexExtension;
    // What the index template reads while the index pages are made; every
    // item whole otherwise.
    TIndexFieldUse mIndexFieldUse;
};
