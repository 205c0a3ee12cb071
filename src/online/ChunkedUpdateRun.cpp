/*
 * Sends pending ids in batches: each pass lets the caller build a request, sends it, parses the
 * reply and applies it before the next pass starts.
 */
#include "online/ChunkedUpdateRun.h"

#include "online/cKVXXML.h"
#include "platform/xml/XmlDocument.h"
#include "services/fProcess.h"

TChunkedRunOutcome RunChunkedRequests(TProcess& process, const std::function<int()>& pending,
                                      const std::function<void(TKvxXmlStream&)>& build,
                                      const std::function<void(const TXmlDocument&)>& apply)
{
    TChunkedRunOutcome outcome;
    while (pending() > 0 && !process.Stopped()) {
        TKvxXmlStream stream;
        const int before = pending();
        build(stream);
        // The build callback must take the ids it asks for out of the pending count, or the loop
        // never runs dry: 100 before and 60 after gives 40 asked.
        const int asked = before - pending();
        QString reply;
        ++outcome.requests;
        if (!TKVXXML::SendKVXXML(AlmanexUrl(), stream, reply, false, &process))
            continue;
        TXmlDocument document;
        QString errorText;
        int code = 0;
        if (TKVXAlmanexXML::ParseXmlV2(reply, document, errorText, code)) {
            apply(document);
            outcome.answered += asked;
        } else {
            // A cancelled process ends without an error text or code.
            if (!process.Cancelled()) {
                outcome.errorText = errorText;
                outcome.errorCode = code;
            }
            process.AbortProcess();
        }
    }
    return outcome;
}
