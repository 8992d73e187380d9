#include "settings/ProxySettings.h"

#include "settings/SettingsKeys.h"

namespace corvane {

bool ReadProxySettings(const SettingsStore& settings, QString& proxyServer, QString& proxyPort)
{
    proxyServer = ReadSetting(settings, SettingsKeys::ProxyServer());
    proxyPort = ReadSetting(settings, SettingsKeys::ProxyPort());
    const QString use = ReadSetting(settings, SettingsKeys::ProxyUse()).trimmed();
    bool numeric = false;
    const double value = use.toDouble(&numeric);
    if (numeric)
        return value != 0;
    return use.compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0;
}

void WriteProxySettings(SettingsStore& settings, bool useProxy, const QString& proxyServer, const QString& proxyPort)
{
    WriteSetting(settings, SettingsKeys::ProxyUse(), useProxy ? QStringLiteral("1") : QStringLiteral("0"));
    WriteSetting(settings, SettingsKeys::ProxyServer(), proxyServer);
    WriteSetting(settings, SettingsKeys::ProxyPort(), proxyPort);
}

} // namespace corvane
