#pragma once
// Whether the machine is connected, from the desktop's network state.
class TInternetConnection {
public:
    // Loads the network-state backend once; true when one is available.
    bool Init();
    // True when the backend reports a connection, and also when the state is
    // unknown (no backend, no information): only a known "disconnected"
    // stops a request from being tried. False before Init and after Exit.
    bool IsConnected() const;
    void Exit()
    {
        mLoaded = false;
        mInitialised = false;
    }

private:
    bool mLoaded = false;
    bool mInitialised = false;
};
