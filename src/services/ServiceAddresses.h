#pragma once
// One base address per host of the maker's services. Every service address
// is built from these bases, so a test points a whole host at a local server
// with one call. Plain http is accepted only for the loopback host.
#include <QString>

enum class TServiceHost {
    MakerSite,   // the maker's web site (support pages)
    Manual,      // the online manual
    XmlService,  // the XML web service (connection check)
    PriceService // the outside comic price service
};

QString ServiceBase(TServiceHost host);
// Sets a base (without trailing "/"). False, and the base unchanged, when
// the address is neither https nor http to the loopback host.
bool SetServiceBase(TServiceHost host, const QString& base);
// Back to the built-in bases.
void ResetServiceBases();
