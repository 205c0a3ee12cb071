#pragma once
// One base address per host of the maker's services. Every service address
// is built from these bases, so a test points a whole host at a local server
// with one call. Plain http is accepted only for the loopback host.
#include <QString>

enum class TServiceHost {
    MakerSite,   // the maker's web site (support pages)
    Manual,      // the online manual
    XmlService,  // the XML web service (connection check)
    PriceService, // the outside comic price service
    // Hosts of the online client, added after the first four.
    CloudService,   // the cloud-style services (sync, cover-image search)
    SubmitService,  // submissions of new data by the user
    AccountService, // the account sign-in
    LookupService   // the JSON look-ups and type-ahead suggestions
};
// How many hosts there are.
inline constexpr int kServiceHostCount = 8;

QString ServiceBase(TServiceHost host);
// Sets a base (without trailing "/"). False, and the base unchanged, when
// the address is neither https nor http to the loopback host.
bool SetServiceBase(TServiceHost host, const QString& base);
// Back to the built-in bases (the queue socket's too).
void ResetServiceBases();

// The add queue's web-socket service (full address, without parameters).
// It is reached over wss; plain ws only to the loopback host.
QString QueueSocketBase();
// False, and the base unchanged, for anything but wss or loopback ws.
bool SetQueueSocketBase(const QString& base);
void ResetQueueSocketBase();
// Whether a web socket may be opened to the address: wss anywhere, ws only
// to 127.0.0.1, ::1 or localhost (a plain socket carries the token in the clear).
bool IsAllowedSocketUrl(const QString& address);

// Points every host at one base: only a loopback address is taken (for
// trying the program against local fake services). The queue socket goes
// to the same host and port (ws for http, wss for https). False, and
// nothing changed, for any other address.
bool SetAllServiceBasesToLoopback(const QString& base);
// The environment variable that does the same at start-up.
inline constexpr const char* kServiceBaseEnvironment = "INKVAULT_SERVICE_BASE";
// Reads that variable; true when it named a loopback base that was taken.
bool ApplyServiceBaseFromEnvironment();
