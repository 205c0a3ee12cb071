#pragma once
// The comic form of the cover report: series, issue, publisher and the
// front cover's file name of each comic.
#include "ui/sync/fUploadReport.h"

#include <functional>

class TfmUploadComicCoversReport : public TfmUploadReport {
    Q_OBJECT
public:
    explicit TfmUploadComicCoversReport(QWidget* owner);

    static bool OpenForm(TDataRefList* uploads, QWidget* owner);
    // Called with the report shown, before it runs (tests answer it).
    static std::function<void(TfmUploadComicCoversReport&)>& OnOpened();

    QString GetCoverText(int row, int column) override;
    QStringList ColumnCaptions() const override;
    QString SettingsSection() const override { return QStringLiteral("fmUploadComicCoversReport"); }
};
