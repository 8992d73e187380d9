/*
 * Reads and writes the FTP proxy's three settings through SettingsKeys, so reader and writer share
 * key names and defaults.
 */
#include "settings/ProxySettings.h"

#include "settings/SettingsKeys.h"

namespace corvane {

bool ReadProxySettings(const SettingsStore& settings, QString& proxyServer, QString& proxyPort)
{
    proxyServer = readSetting(settings, SettingsKeys::proxyServer());
    proxyPort = readSetting(settings, SettingsKeys::ProxyPort());
    const QString use = readSetting(settings, SettingsKeys::proxyUse()).trimmed();
    bool numeric = false;
    // A number counts as on unless zero ("0.0" is off, "2" on); other text is on only as "True",
    // in any letter case, so an empty value is off.
    const double value = use.toDouble(&numeric);
    if (numeric)
        return value != 0;
    return use.compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0;
}

void writeProxySettings(SettingsStore& settings, bool useProxy, const QString& proxyServer, const QString& proxyPort)
{
    // Written as "1" or "0", which the reader's numeric branch accepts.
    writeSetting(settings, SettingsKeys::proxyUse(), useProxy ? QStringLiteral("1") : QStringLiteral("0"));
    writeSetting(settings, SettingsKeys::proxyServer(), proxyServer);
    writeSetting(settings, SettingsKeys::ProxyPort(), proxyPort);
}

} // namespace corvane
