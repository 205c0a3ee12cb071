#pragma once
// The comic form of the sync's change report: action, series, issue and
// publisher of each change (and why a pair differed, with the sync log on).
#include "ui/sync/fTesselSyncReport.h"

class TfmComicTesselSyncReport : public TfmTesselSyncReport {
    Q_OBJECT
public:
    explicit TfmComicTesselSyncReport(QWidget* owner);

    static bool OpenForm(TDataRefList* inserts, TDataRefList* deletes, TDataRefList* updates, bool toTessel,
                         bool& changed, QWidget* owner);
    // Called with the report shown, before it runs (tests answer it).
    static std::function<void(TfmComicTesselSyncReport&)>& OnOpened();

    QString GetChangeText(int index, int column, TChangeKind kind, TDataRefList* list) override;
    int GetChangeImageIndex(TChangeKind kind) override;
    QStringList ColumnCaptions() const override;
    QString SettingsSection() const override { return QStringLiteral("fmComicTesselSyncReport"); }
    void PrepareLists() override;
};
