#pragma once

#include <QString>

namespace corvane {

class SettingsStore;

// The proxy the FTP client goes through, as the FTP dialog keeps it.
//
// Fills both texts from the settings ("ProxyServer", "ProxyPort") in every
// case; answers whether "Proxy Use" is on (any number but 0, or "True").
bool ReadProxySettings(const SettingsStore& settings, QString& proxyServer, QString& proxyPort);
// The address and port are stored also when no proxy is used, so they are
// there the next time the dialog opens.
void writeProxySettings(SettingsStore& settings, bool useProxy, const QString& proxyServer, const QString& proxyPort);

} // namespace corvane
