/*
 * Init must run first: it records that it ran and whether a backend came, and IsConnected weighs
 * both flags before it asks for the current reachability.
 */
#include "platform/net/InternetConnection.h"

#include <QNetworkInformation>

bool TInternetConnection::Init()
{
    mInitialised = true;
    mLoaded = QNetworkInformation::instance() || QNetworkInformation::loadDefaultBackend();
    return mLoaded;
}

bool TInternetConnection::IsConnected() const
{
    if (!mInitialised)
        return false;
    const QNetworkInformation* info = mLoaded ? QNetworkInformation::instance() : nullptr;
    if (!info)
        return true;
    return info->reachability() != QNetworkInformation::Reachability::Disconnected;
}
