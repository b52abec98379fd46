#pragma once

#include <QString>
#include <QUrl>

class QNetworkAccessManager;

// Everything that is not the back end's REST service: pre-signed storage
// addresses and network pictures. One network manager that keeps no
// cookies, never adds a bearer token and caches pictures in the cache
// folder; and the one rule for addresses that come from data.
namespace StorageNetwork {

QNetworkAccessManager& manager();

// https, or http to a loopback host (a sandbox on this machine).
bool isAllowedUrl(const QUrl& url);
// "localhost" or a loopback address.
bool isLoopbackHost(const QString& host);

} // namespace StorageNetwork
