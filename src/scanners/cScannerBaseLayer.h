#pragma once
// What every scanner device layer shares: the logger the facade hands on
// and the code types a layer accepts besides its own fixed set.
#include "services/Logger.h"

#include <QString>
#include <QStringList>
#include <functional>

using TLogger = std::function<void(const QString& text, TQZLogLevel level)>;
using TCodeTypesSet = QStringList;

class TScannerBaseLayer {
public:
    TScannerBaseLayer() = default;
    virtual ~TScannerBaseLayer() = default;
    TScannerBaseLayer(const TScannerBaseLayer&) = delete;
    TScannerBaseLayer& operator=(const TScannerBaseLayer&) = delete;

    void AttachLogger(TLogger logger);
    // Duplicates are kept: the list is only ever searched.
    void AllowCodeType(const QString& codeType) { mAllowedCodeTypes.append(codeType); }
    bool AllowedCodeType(const QString& codeType) const { return mAllowedCodeTypes.contains(codeType); }

    // The sysfs tree the USB detection reads ("/sys"); tests hand a fake one.
    void SetSysfsRoot(const QString& root) { mSysfsRoot = root; }

protected:
    // Looks for the USB id ("vid_0458&pid_0101") among the plugged-in
    // devices, logging each as it goes; every device is examined.
    bool FindUsbDevice(const QString& banner, const QString& deviceId, const QString& foundText) const;
    void Log(const QString& text, TQZLogLevel level) const;

    TCodeTypesSet mAllowedCodeTypes;
    TLogger mLogger;
    bool mLoggerSet = false;
    QString mSysfsRoot = QStringLiteral("/sys");
};

// A text of the program's language table, or the English one when the
// language file has none.
QString ScannerText(const QString& key, const QString& english);
