#pragma once
// The run of the value and key-information lists: requests while ids are
// pending and the process goes on, each reply checked and applied on the
// graphical thread. A rejected reply (an error, a broken or dropped
// transfer) ends the run; a request that fails outside the transfer only
// loses its own ids.
#include "online/cKVXXML.h"

#include <functional>

class TProcess;
class TXmlDocument;

struct TChunkedRunOutcome {
    QString errorText;
    int errorCode = 0;
    int requests = 0;
    // Pending entries whose request was answered and applied.
    int answered = 0;
};

TChunkedRunOutcome RunChunkedRequests(TProcess& process, const std::function<int()>& pending,
                                      const std::function<void(TKvxXmlStream&)>& build,
                                      const std::function<void(const TXmlDocument&)>& apply);
