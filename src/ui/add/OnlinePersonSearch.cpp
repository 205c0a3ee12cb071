#include "ui/add/OnlinePersonSearch.h"

#include "online/cAlmanexLookupSearchThread.h"

namespace {

// What the look-up and its thread share; the thread's callbacks keep it
// alive after the caller let the look-up go.
struct TLookupState {
    TAlmanexLookupSearchThread* thread = nullptr; // nil once the thread ended
    bool abandoned = false;
    TPersonSearchResult result;
    std::function<void()> terminated;
};

class TOnlinePersonSearch final : public TPersonSearch {
public:
    TOnlinePersonSearch(const QJsonObject& request, const QString& url, TPersonSearchResult result,
                        std::function<void()> terminated)
        : mState(std::make_shared<TLookupState>())
    {
        mState->result = std::move(result);
        mState->terminated = std::move(terminated);
        const std::shared_ptr<TLookupState> state = mState;
        // The thread frees itself; its end always arrives here, also after
        // Abort, and only then is the thread gone.
        mState->thread = new TAlmanexLookupSearchThread(
            request, url,
            [state](const QJsonObject* response, int code, const QString& message) {
                if (!state->abandoned && state->result)
                    state->result(response, code, message);
            },
            [state] {
                state->thread = nullptr;
                // The caller may free this look-up in its handler.
                if (!state->abandoned && state->terminated) {
                    const std::function<void()> terminated = state->terminated;
                    terminated();
                }
            });
    }
    ~TOnlinePersonSearch() override { Abort(); }

    void Abort() override
    {
        if (mState->abandoned)
            return;
        mState->abandoned = true;
        if (mState->thread)
            mState->thread->Abort();
    }

private:
    std::shared_ptr<TLookupState> mState;
};

} // namespace

std::unique_ptr<TPersonSearch> StartOnlinePersonSearch(const QJsonObject& request, const QString& url,
                                                      TPersonSearchResult result, std::function<void()> terminated)
{
    return std::make_unique<TOnlinePersonSearch>(request, url, std::move(result), std::move(terminated));
}

void InstallOnlinePersonSearch()
{
    PersonSearchFactory() = StartOnlinePersonSearch;
}
