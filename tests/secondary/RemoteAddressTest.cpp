#include "secondary/RemoteAddress.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

RemoteAddress address(RemoteScheme scheme, std::optional<QString> user, std::optional<QString> password, QString host,
    std::optional<std::uint16_t> port, QString folder)
{
    return RemoteAddress { scheme, std::move(user), std::move(password), std::move(host), port, std::move(folder) };
}

// Every address the dialog can form reads back as the same parts, and the
// written text is the one stored in settings and .sync files.
TEST(RemoteAddress, PartsSurviveTheWrittenFormAndBack)
{
    struct Case {
        RemoteAddress parts;
        QString written;
    };
    using S = RemoteScheme;
    const Case cases[] = {
        { address(S::Ftp, QStringLiteral("bob"), QStringLiteral("s3cret"), QStringLiteral("host"), {}, "/dir/"),
            QStringLiteral("ftp://bob:s3cret@host/dir/") },
        { address(S::Ftp, QStringLiteral(""), QStringLiteral(""), QStringLiteral("host"), {}, "/"),
            QStringLiteral("ftp://:@host/") },
        { address(S::Ftps, QStringLiteral("bob"), QStringLiteral("p@ss:w/rd with space"), QStringLiteral("host"), 2121,
              "/a/b/"),
            QStringLiteral("ftps://bob:p%40ss:w/rd with space@host:2121/a/b/") },
        { address(S::Sftp, QStringLiteral("me@example.com"), {}, QStringLiteral("host"), {}, "/backups/"),
            QStringLiteral("sftp://me%40example.com@host/backups/") },
        { address(
              S::Sftp, QStringLiteral("a:b"), QStringLiteral("100%40 %25 %20 50%"), QStringLiteral("host"), 22, "/"),
            QStringLiteral("sftp://a%3Ab:100%2540 %2525 %2520 50%25@host:22/") },
        { address(S::Ftp, QStringLiteral("u/v"), QStringLiteral("p"), QStringLiteral("h"), {}, "/100% sure/"),
            QStringLiteral("ftp://u%2Fv:p@h/100%25 sure/") },
        { address(S::Ftp, {}, {}, QStringLiteral("::1"), 2121, "/x y/"), QStringLiteral("ftp://[::1]:2121/x y/") },
        { address(S::Ftp, QStringLiteral("u"), {}, QStringLiteral("fe80::2"), {}, "/"),
            QStringLiteral("ftp://u@[fe80::2]/") },
        { address(S::Ftps, QStringLiteral("u"), QStringLiteral("p"), QStringLiteral("h"), {}, "/dir@2024/"),
            QStringLiteral("ftps://u:p@h/dir@2024/") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written.toStdString());
        EXPECT_EQ(buildRemoteAddress(c.parts), c.written);
        const std::optional<RemoteAddress> parsed = parseRemoteAddress(c.written);
        ASSERT_TRUE(parsed);
        EXPECT_EQ(*parsed, c.parts);
        EXPECT_EQ(buildRemoteAddress(*parsed), c.written);
    }
}

// Addresses written by hand or by earlier versions keep their meaning, but
// for "%XX", which now stands for its byte in every part, as in URLs.
TEST(RemoteAddress, AddressesWrittenByHandAreReadAsTheyWereMeant)
{
    struct Case {
        QString text;
        std::optional<RemoteAddress> parts;
    };
    using S = RemoteScheme;
    const Case cases[] = {
        { QStringLiteral("ftp://corvane:pa:s%20s#?@127.1.2.3/"),
            address(
                S::Ftp, QStringLiteral("corvane"), QStringLiteral("pa:s s#?"), QStringLiteral("127.1.2.3"), {}, "/") },
        { QStringLiteral("FTP://me@ex.com:pw@host/dir/"),
            address(S::Ftp, QStringLiteral("me@ex.com"), QStringLiteral("pw"), QStringLiteral("host"), {}, "/dir/") },
        { QStringLiteral("ftp://u:pass/word@host/d/"),
            address(S::Ftp, QStringLiteral("u"), QStringLiteral("pass/word"), QStringLiteral("host"), {}, "/d/") },
        { QStringLiteral("ftp://host/backup/"), address(S::Ftp, {}, {}, QStringLiteral("host"), {}, "/backup/") },
        { QStringLiteral("ftp://host"), address(S::Ftp, {}, {}, QStringLiteral("host"), {}, "") },
        { QStringLiteral("ftp://host:2121/dir/"), address(S::Ftp, {}, {}, QStringLiteral("host"), 2121, "/dir/") },
        { QStringLiteral("sftp://anna@host:2222/d/"),
            address(S::Sftp, QStringLiteral("anna"), {}, QStringLiteral("host"), 2222, "/d/") },
        { QStringLiteral("ftp://host/a:b@c/"), address(S::Ftp, {}, {}, QStringLiteral("host"), {}, "/a:b@c/") },
        { QStringLiteral("ftp://host:port/"), std::nullopt },
        { QStringLiteral("ftp://host:0/"), std::nullopt },
        { QStringLiteral("ftp://u:p@/dir/"), std::nullopt },
        { QStringLiteral("http://host/"), std::nullopt },
        { QStringLiteral("/home/bob/ftp://x/"), std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(parseRemoteAddress(c.text), c.parts);
    }
}

// Percent-encoded addresses, as a browser or another program writes them,
// are read as URLs are, in every part.
TEST(RemoteAddress, EveryPartIsPercentDecoded)
{
    struct Case {
        QString text;
        std::optional<RemoteAddress> parts;
    };
    using S = RemoteScheme;
    const Case cases[] = {
        { QStringLiteral("ftp://anna:Pa55%23w0rd@host/d/"),
            address(S::Ftp, QStringLiteral("anna"), QStringLiteral("Pa55#w0rd"), QStringLiteral("host"), {}, "/d/") },
        { QStringLiteral("ftps://anna%40example.org:p%3As%2Fs%3F@host/"),
            address(S::Ftps, QStringLiteral("anna@example.org"), QStringLiteral("p:s/s?"), QStringLiteral("host"), {},
                "/") },
        { QStringLiteral("sftp://J%C3%BCrgen@host/B%C3%BCro%20Backups/"),
            address(S::Sftp, QStringLiteral("J\u00fcrgen"), {}, QStringLiteral("host"), {},
                QStringLiteral("/B\u00fcro Backups/")) },
        { QStringLiteral("ftp://u:%41%62%63@h%6Fst:2121/%7Euser/"),
            address(S::Ftp, QStringLiteral("u"), QStringLiteral("Abc"), QStringLiteral("host"), 2121, "/~user/") },
        { QStringLiteral("ftp://u:100%@h/%zz/"),
            address(S::Ftp, QStringLiteral("u"), QStringLiteral("100%"), QStringLiteral("h"), {}, "/%zz/") },
        { QStringLiteral("ftp://u:%2540@h/"),
            address(S::Ftp, QStringLiteral("u"), QStringLiteral("%40"), QStringLiteral("h"), {}, "/") },
        { QStringLiteral("ftp://u:a%0Ab@h/"),
            address(S::Ftp, QStringLiteral("u"), QStringLiteral("a\nb"), QStringLiteral("h"), {}, "/") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(parseRemoteAddress(c.text), c.parts);
    }
}

TEST(RemoteAddress, PortsDefaultByScheme)
{
    EXPECT_EQ(parseRemoteAddress(QStringLiteral("ftp://h/"))->effectivePort(), 21);
    EXPECT_EQ(parseRemoteAddress(QStringLiteral("ftps://h/"))->effectivePort(), 21);
    EXPECT_EQ(parseRemoteAddress(QStringLiteral("sftp://h/"))->effectivePort(), 22);
    EXPECT_EQ(parseRemoteAddress(QStringLiteral("sftp://h:2022/"))->effectivePort(), 2022);
}

TEST(RemoteAddress, WithoutPasswordKeepsEverythingElse)
{
    EXPECT_EQ(
        addressWithoutPassword(QStringLiteral("ftps://bob:p%40ss@h:990/d/")), QStringLiteral("ftps://bob@h:990/d/"));
    EXPECT_EQ(addressWithoutPassword(QStringLiteral("sftp://bob@h/d/")), QStringLiteral("sftp://bob@h/d/"));
    EXPECT_EQ(addressWithoutPassword(QStringLiteral("/home/bob/")), QStringLiteral("/home/bob/"));
}

} // namespace
} // namespace corvane
