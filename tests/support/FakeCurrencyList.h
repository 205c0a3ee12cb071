#pragma once
// The currency list of the fake comic XML service: GET "/currencylist.php"
// answers a document of <currency> elements (displayname, symbol). A test
// chooses the reply: a good list, one with an empty symbol, one without
// currency elements, malformed XML, a slow reply or a dropped connection.
#include "support/FakeOnlineServices.h"

#include <atomic>
#include <memory>

namespace ik::test {

inline constexpr const char* kCurrencyListPath = "/currencylist.php";

enum class TCurrencyReply { Good, EmptySymbol, NoCurrency, Malformed, Slow, Drop };

struct TFakeCurrencyList {
    std::atomic<TCurrencyReply> reply{TCurrencyReply::Good};
    std::atomic<int> slowMs{3000};
};

// The good list: three made-up currencies in this order.
inline std::string FakeCurrencyXml(TCurrencyReply reply)
{
    switch (reply) {
    case TCurrencyReply::NoCurrency:
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><currencies><money><displayname>AAA</displayname>"
               "</money></currencies>";
    case TCurrencyReply::Malformed:
        return "<currencies><currency><displayname>AAA</displayname></currenc";
    case TCurrencyReply::EmptySymbol:
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><currencies>"
               "<currency><displayname>KRW</displayname><symbol></symbol></currency>"
               "<currency><displayname>EUR</displayname><symbol>\xE2\x82\xAC</symbol></currency></currencies>";
    default:
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><currencies>"
               "<currency><displayname>NZD</displayname><symbol>NZ$</symbol></currency>"
               "<currency><displayname>EUR</displayname><symbol>\xE2\x82\xAC</symbol></currency>"
               "<currency><displayname>JPY</displayname><symbol>\xC2\xA5</symbol>"
               "<nested><currency><displayname>XXX</displayname></currency></nested></currency>"
               "</currencies>";
    }
}

inline std::shared_ptr<TFakeCurrencyList> InstallCurrencyListRoute(FakeOnlineServices& fake)
{
    auto state = std::make_shared<TFakeCurrencyList>();
    fake.ServeGet(kCurrencyListPath, [state](const httplib::Request&) {
        FakeOnlineServices::TGetReply answer;
        answer.contentType = "text/xml";
        const TCurrencyReply reply = state->reply.load();
        answer.body = FakeCurrencyXml(reply);
        answer.delayMs = reply == TCurrencyReply::Slow ? state->slowMs.load() : 0;
        answer.drop = reply == TCurrencyReply::Drop;
        return answer;
    });
    return state;
}

} // namespace ik::test
