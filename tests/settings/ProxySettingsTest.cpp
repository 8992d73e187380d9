/*
 * Tests ReadProxySettings and writeProxySettings against settings stores. A parameterised suite
 * writes one "Proxy Use" text per case into an IniSettingsStore and checks the returned flag. A
 * hand-made store that always answers the caller's default shows what ReadProxySettings gives when
 * nothing is stored. A round trip shows that what writeProxySettings stores reads back the same.
 * In every case server and port are overwritten from the store, whether or not the proxy is in
 * use.
 */
#include "settings/ProxySettings.h"
#include "settings/IniSettingsStore.h"

#include "support/IsolatedTest.h"

#include <gtest/gtest.h>

#include <optional>

namespace corvane::test {
namespace {

// One row per case. name becomes the test's suffix through the naming lambda below.
struct ProxyCase {
    const char* name;
    std::optional<QString> use; // absent: never written
    bool used;
};

class ReadProxySettingsTest : public IsolatedTest, public ::testing::WithParamInterface<ProxyCase> { };

TEST_P(ReadProxySettingsTest, AnswersUseAndFillsBothTextsAlways)
{
    IniSettingsStore settings(configHome());
    // Proxy Use is written only when the case gives a value, so NeverWritten sees the store's
    // default.
    if (GetParam().use)
        settings.write(
            QStringLiteral("Corvane"), QStringLiteral("Settings"), QStringLiteral("Proxy Use"), *GetParam().use);
    settings.write(QStringLiteral("Corvane"), QStringLiteral("Settings"), QStringLiteral("ProxyServer"),
        QStringLiteral("proxy.example"));
    settings.write(
        QStringLiteral("Corvane"), QStringLiteral("Settings"), QStringLiteral("ProxyPort"), QStringLiteral("3128"));
    // These starting texts must be replaced, which shows both outputs are assigned even when the
    // flag is false.
    QString server = QStringLiteral("left over");
    QString port = QStringLiteral("left over");
    EXPECT_EQ(ReadProxySettings(settings, server, port), GetParam().used);
    EXPECT_EQ(server, QStringLiteral("proxy.example"));
    EXPECT_EQ(port, QStringLiteral("3128"));
}

INSTANTIATE_TEST_SUITE_P(Values, ReadProxySettingsTest,
    ::testing::Values(ProxyCase { "NeverWritten", std::nullopt, false },
        ProxyCase { "Zero", QStringLiteral("0"), false }, ProxyCase { "One", QStringLiteral("1"), true },
        ProxyCase { "MinusOne", QStringLiteral("-1"), true },
        ProxyCase { "ZeroWithSpaces", QStringLiteral(" 0 "), false }, ProxyCase { "Empty", QStringLiteral(""), false },
        ProxyCase { "NotANumber", QStringLiteral("maybe"), false }),
    [](const ::testing::TestParamInfo<ProxyCase>& info) { return std::string(info.param.name); });

TEST(ReadProxySettingsDefaults, NothingStoredGivesEmptyTexts)
{
    // Answers every read with the caller's default and accepts writes, so the outputs show the
    // defaults ReadProxySettings itself supplies.
    class Empty : public SettingsStore {
    public:
        QString read(const QString&, const QString&, const QString&, const QString& defaultValue) const override
        {
            return defaultValue;
        }
        bool write(const QString&, const QString&, const QString&, const QString&) override { return true; }
    } settings;
    QString server = QStringLiteral("x");
    QString port = QStringLiteral("y");
    EXPECT_FALSE(ReadProxySettings(settings, server, port));
    EXPECT_EQ(server, QString());
    EXPECT_EQ(port, QString());
}

class WriteProxySettingsTest : public IsolatedTest { };

TEST_F(WriteProxySettingsTest, ReadsBackAsTheDialogLeftThem)
{
    IniSettingsStore settings(configHome());
    writeProxySettings(settings, true, QStringLiteral("proxy.example"), QStringLiteral("3128"));
    QString server;
    QString port;
    EXPECT_TRUE(ReadProxySettings(settings, server, port));
    EXPECT_EQ(server, QStringLiteral("proxy.example"));
    EXPECT_EQ(port, QStringLiteral("3128"));
    // Turned off, the address stays for next time.
    writeProxySettings(settings, false, server, port);
    EXPECT_FALSE(ReadProxySettings(settings, server, port));
    EXPECT_EQ(server, QStringLiteral("proxy.example"));
}

} // namespace
} // namespace corvane::test
