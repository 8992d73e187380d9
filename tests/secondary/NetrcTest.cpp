#include "secondary/Netrc.h"

#include "support/IsolatedTest.h"

#include <QFile>

#include <gtest/gtest.h>

namespace corvane::test {
namespace {

class NetrcTest : public IsolatedTest { };

TEST_F(NetrcTest, FindsThePasswordForHostAndLoginAsFtpAndCurlDo)
{
    const QString netrc = path(QStringLiteral("netrc"));
    QFile file(netrc);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("# not a comment in netrc, but harmless words\n"
               "machine ftp.example.org login anna password first\n"
               "machine ftp.example.org login bob password \"with space \\\" quote\"\n"
               "macdef init\ncd /backups\nmachine ftp.example.org login anna password hidden-in-macro\n\n"
               "machine files.example.org\n  login carl\n  password third account x\n"
               "machine nologin.example.org password any-login\n"
               "default login guest password fallback\n");
    file.close();
    struct Case {
        const char* host;
        const char* login;
        std::optional<QString> password;
    };
    const Case cases[] = {
        { "ftp.example.org", "anna", QStringLiteral("first") },
        { "FTP.Example.org", "anna", QStringLiteral("first") },
        { "ftp.example.org", "bob", QStringLiteral("with space \" quote") },
        { "files.example.org", "carl", QStringLiteral("third") },
        { "nologin.example.org", "whoever", QStringLiteral("any-login") },
        { "elsewhere.example.org", "guest", QStringLiteral("fallback") },
        { "elsewhere.example.org", "anna", std::nullopt },
        { "ftp.example.org", "nobody", std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.host) + " " + c.login);
        EXPECT_EQ(netrcPassword(netrc, QString::fromLatin1(c.host), QString::fromLatin1(c.login)), c.password);
    }
    EXPECT_EQ(netrcPassword(path(QStringLiteral("missing")), QStringLiteral("h"), QStringLiteral("u")), std::nullopt);
}

} // namespace
} // namespace corvane::test
