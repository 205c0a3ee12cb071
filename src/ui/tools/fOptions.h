#pragma once
// The comic program's Options dialog: the general rows and the comic rows,
// the local currency chosen from a currency list that is refreshed from the
// maker's service at most once a day, and the add/update rules button.
#include "ui/tools/fOptionsBase.h"

#include <memory>

class QComboBox;
class TAsyncHTTPThread;

// The 21 comic rows, appended after the general ones.
std::vector<TOptionArray> ComicOptionRows();
// The address of the currency list.
QString CurrencyListUrl();

class TfmOptions : public TfmOptionsBase {
    Q_OBJECT
public:
    static std::unique_ptr<TfmOptionsBase> CreateInstance(QWidget* owner);
    // Every caller opens the dialog here.
    static bool OpenForm(QWidget* owner, const QString& frameKey = QString(), const QString& subLevel = QString(),
                         const QString& buttonName = QString());
    // What the add/update button opens (default: the add/update rules dialog).
    static std::function<void(QWidget* owner)>& AddUpdateSettingsOpener();

    ~TfmOptions() override;

    void SaveOptions() override;
    // Replaces the currency list from a reply of the service; a reply without
    // currencies, or one that is not XML, changes nothing.
    void CurrencyListDonwloaded(const QString& reply);
    void FillCurrencyCombo();
    // The running or finished download; nil when none was started.
    TAsyncHTTPThread* CurrencyThread() const { return mCurrencyThread.get(); }

protected:
    explicit TfmOptions(QWidget* owner);
    void InitOptionRows() override;
    void InitBindings() override;
    TMethod FindMethod(const QString& name) override;
    void done(int result) override;

private:
    void UpdateCurrencyCombo(QWidget* control);
    void AddUpdateSettings(QWidget* control);
    void StopCurrencyThread();

    bool mCurrencyUpdated = false;
    std::unique_ptr<TAsyncHTTPThread> mCurrencyThread;
    QComboBox* mCurrencyControl = nullptr;
};
