#pragma once
// Finding the phone app on the local network by DNS service discovery: a
// browser for one service type, a query per announced service that resolves
// it and finds its IPv4 address, and the services found. Discovery runs on
// threads of its own; its end notice reaches the caller's thread.
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

struct TBonjourService {
    QByteArray mName; // full name, DNS-escaped ("\032" for a blank)
    QByteArray mHost; // host target in the local domain
    QByteArray mIP;   // dotted IPv4; empty until known
    int mPort = 0;
    QByteArray mTxt; // raw TXT record: length-prefixed strings

    QString serviceName() const { return QString::fromUtf8(mName); }
    QString serviceHost() const { return QString::fromUtf8(mHost); }
    QString serviceIP() const { return QString::fromLatin1(mIP); }
    int servicePort() const { return mPort; }
    // Read from the TXT record: the run of letters and digits after the
    // first "=" that follows the key's first occurrence anywhere in it.
    QString ServiceType() const;
    QString ServiceDevice() const; // "iPhone" when absent or empty
    int ServiceVersion() const;    // 0 when absent or no number
};

// The run of letters and digits at the start of the value of the record's
// entry with this key (compared without case); empty when there is none.
QString BonjourTxtValue(const QByteArray& txt, const char* key);

class TBonjourBrowser {
public:
    TBonjourBrowser();
    ~TBonjourBrowser();
    TBonjourBrowser(const TBonjourBrowser&) = delete;
    TBonjourBrowser& operator=(const TBonjourBrowser&) = delete;

    // False when the discovery library cannot be loaded.
    bool init();
    void SetServiceType(const QByteArray& type) { mServiceType = type; }
    void SetServiceDomain(const QByteArray& domain) { mServiceDomain = domain; }
    // Browses on a thread of its own; ended runs on the receiver's thread
    // once the browse loop has ended (not when the receiver is gone).
    void Start(QObject* receiver, std::function<void()> ended);
    // Ends every loop of the discovery and waits for its threads.
    void Stop();
    // True while the browse loop runs or queries are still resolving.
    bool Running() const;
    std::vector<TBonjourService> Services() const;
    // Debug lines go to the sink on the receiver's thread (nil: none).
    void setDebugOutput(std::function<void(const QString&)> sink);

    // Silence that ends a loop, in milliseconds; the phone app's protocol
    // waits 5 seconds.
    static int sWaitMs;

    struct TState;

private:
    std::shared_ptr<TState> mState;
    QByteArray mServiceType = "_services._dns-sd._udp";
    QByteArray mServiceDomain;
    std::thread mThread;
};
