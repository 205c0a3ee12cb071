#pragma once
// The export to the phone app: pick a phone found on the local network or a
// folder, all or the selected comics, replace or update the phone's
// collection; then the package is built, reviewed (updates) and delivered.
#include "sync/cBonjour.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <vector>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class TDataRefList;
class TiPhoneProcess;

class TfmSynciPhone : public QDialog {
    Q_OBJECT
public:
    // Shows the change report of an update: false when it was closed
    // without going on; force tells that the user changed marks.
    using TReportCallback = std::function<bool(TiPhoneProcess& process, bool& goingOn, bool& force)>;

    TfmSynciPhone(QWidget* owner, TDataRefList* selection, int selListType, TReportCallback report);
    ~TfmSynciPhone() override;

    static bool OpenForm(TDataRefList* selection, int selListType, QWidget* owner, TReportCallback report);

    void btRefreshClick();
    void btStopRefreshClick();
    void btBrowseClick();
    void btExportClick();
    virtual void UpdateSelectionCaptions();
    TiPhoneProcess& Exporter() const { return *mExporter; }
    bool Refreshing() const { return mRefreshing; }

    QLabel* laDepricated = nullptr;
    QRadioButton* rbExportToDevice = nullptr;
    QListWidget* lvServices = nullptr;
    QPushButton* btRefresh = nullptr;
    QPushButton* btStopRefresh = nullptr;
    QLabel* laTroubleDevice = nullptr;
    QRadioButton* rbExportToFile = nullptr;
    QLineEdit* edExportFolder = nullptr;
    QPushButton* btBrowse = nullptr;
    QPlainTextEdit* mmService = nullptr;
    QGroupBox* grSelectionType = nullptr;
    QRadioButton* rbAll = nullptr;
    QRadioButton* rbSelection = nullptr;
    QRadioButton* rbReplace = nullptr;
    QRadioButton* rbUpdate = nullptr;
    QGroupBox* rgCollection = nullptr;
    QPushButton* btExport = nullptr;
    QPushButton* btCancel = nullptr;
    QPushButton* btHelp = nullptr;
    QLabel* laKvxAppURL = nullptr;
    QPlainTextEdit* mmDebugOutput = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void SetDeviceMode(bool on);
    void UpdateState(bool showState = true);
    void RefreshServices(bool showState);
    void threadTerminated();
    void FillServiceList();
    void LoadSettings();
    void SaveSettings();
    int GetSelectionKind() const;
    const TBonjourService* SelectedService() const;
    void StopDiscovery();
    void ShowLinkMessage(const QString& text, const QString& faqPath, int width = 0);
    QString AppName() const { return QStringLiteral("KVX Comics"); }

    std::unique_ptr<TBonjourBrowser> mBonjour;
    bool mRefreshing = false;
    bool mClosing = false;
    bool mShown = false;
    std::vector<TBonjourService> mServiceList;
    TReportCallback mReportProcedure;
    std::unique_ptr<TiPhoneProcess> mExporter;
    TDataRefList* mSelectionList = nullptr;
    int mSelListType = 0;
};
