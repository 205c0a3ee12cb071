#pragma once
// Submissions of the user's own items to the online reference database:
// each item's XML, one group id for the items of one list, and their front
// and back covers uploaded as a multipart form (scaled down to fit the
// service's size). Runs as a cancellable progress process on the
// graphical thread over the shared HTTP client.
#include "global/dGlobalBase.h"
#include "services/fProcess.h"

#include <QByteArray>
#include <QString>
#include <vector>

class TDataItem;
class TDataRefList;
class TKvxXmlStream;

class TSubmit : public TProcess, public TSubmitProcess {
public:
    explicit TSubmit(QObject* ownerForm);

    void CancelProcess() override;

    virtual QString UploadFileUrl() const = 0;
    virtual QString SubmitUrl() const = 0;
    virtual int MaxImageWidthHeight() const = 0;
    virtual void SetSubmissionDate(TDataItem* item) = 0;
    virtual QString GenerateGroupGuid() const { return QString(); }
    virtual void WriteItemXml(TDataItem* item, TKvxXmlStream& stream) const;

    // True when the last item that got a submission id also got its covers
    // (when asked); false when no item got one.
    bool SubmitItems(const std::vector<TDataItem*>& items, bool withCoverImages, QString& submitUrl,
                     QString& errorMessage);
    bool SubmitItem(TDataItem* item, bool withCoverImages, QString& submitUrl, QString& errorMessage);
    void SubmitItemList(TDataRefList* list, bool doCoverImages, QString& submitUrl, QString& errorMessage) override;

    // A cover of a submitted item; type "front" or "back". A missing file,
    // another image type or a failed scaling give false with no error text.
    bool UploadCover(const QString& fileName, const QString& type, const QString& submissionID, QString& errorMessage);

    // The multipart body of a cover upload: the packed request as field
    // "q", then the image part, which ends with one line end before the
    // closing boundary so that the image arrives byte for byte.
    static QByteArray BuildUploadBody(const QByteArray& packedRequest, const QString& fileName,
                                      const QString& contentType, const QByteArray& image);
    static QString UploadBoundary() { return QStringLiteral("---------------------------7cf29e12c04"); }

private:
    // The submission id of the item; empty when it was not submitted.
    QString SubmitOne(TDataItem* item, const QString& group, QString& submitUrl, QString& errorMessage);
    bool PostImage(const QString& fileName, const TKvxXmlStream& request, QString& reply);
};

// The comic product's submissions: the comic endpoints, covers up to 750
// pixels, the comic's submission date.
class TSubmitComic : public TSubmit {
public:
    using TSubmit::TSubmit;
    QString UploadFileUrl() const override;
    QString SubmitUrl() const override;
    int MaxImageWidthHeight() const override { return 750; }
    void SetSubmissionDate(TDataItem* item) override;
    QString GenerateGroupGuid() const override;
};

// The global data module's submission process is a comic one from now on.
void InstallComicSubmissions();
