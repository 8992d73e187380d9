// ftpClass against a real FTP server (pyftpdlib) on a loopback address.

#include "secondary/FtpClass.h"
#include "support/FtpServer.h"
#include "support/IsolatedTest.h"
#include "support/ServerPorts.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

namespace corvane {
namespace {

using test::FtpServer;
using ::testing::HasSubstr;
using ::testing::Not;

// The three arguments of one progress call: bytes so far, the total if known, and the caption.
struct ProgressCall {
    std::int64_t count;
    std::optional<std::int64_t> total;
    QString caption;
};

// Collects every progress report of a transfer.
struct ProgressLog {
    std::vector<ProgressCall> calls;
    // The lambda captures this, so the ProgressLog must outlive every transfer given the callback.
    TransferProgress callback()
    {
        return [this](std::int64_t count, std::optional<std::int64_t> total, const QString& caption) {
            calls.push_back({ count, total, caption });
        };
    }
    std::vector<std::int64_t> counts() const
    {
        std::vector<std::int64_t> result;
        for (const auto& call : calls)
            result.push_back(call.count);
        return result;
    }
};

// Repeats a cycle of 23 byte values that starts at seed; seed 'a' gives 'a'..'w' and then 'a'
// again. Since 1024 is not a multiple of 23, a block shifted or repeated by a multiple of 1024
// bytes changes the content and fails the comparison.
QByteArray patternBytes(qsizetype size, char seed = 'a')
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(seed + i % 23);
    return bytes;
}

// Parent folders are created first, so nested paths such as "home/backup/appt.bak" can be written
// directly.
void writeFile(const QString& name, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(name).absolutePath());
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// A missing file reads as "<missing>", which differs from an empty file's empty content, so such a
// mismatch shows in the failure message.
QByteArray readFile(const QString& name)
{
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        return "<missing>";
    return file.readAll();
}

// Lists files only, hidden ones included, so a leftover dot-named temporary shows up while folders
// do not.
QStringList entriesOf(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

class FtpClassTest : public test::IsolatedTest {
protected:
    void SetUp() override
    {
        IsolatedTest::SetUp();
        CORVANE_SKIP_WITHOUT_SERVER_PORTS();
        serverRoot = makeDir(QStringLiteral("server"));
        localDir = makeDir(QStringLiteral("local"));
    }

    // Starts a server on the test's served folder with the given changes.
    FtpServer& startServer(FtpServer::Options options = {})
    {
        // The root is always the test's served folder, whatever the caller set in options.
        options.root = serverRoot;
        server = std::make_unique<FtpServer>(options);
        const bool started = server->start();
        // EXPECT instead of ASSERT, because gtest's ASSERT can only be used in functions returning
        // void. A server that fails to start lets the test go on, and later calls fail.
        EXPECT_TRUE(started) << server->errorString().toStdString();
        return *server;
    }

    QString local(const QString& name) const { return localDir + QLatin1Char('/') + name; }
    QString remote(const QString& name) const { return serverRoot + QLatin1Char('/') + name; }

    QString serverRoot;
    QString localDir;
    std::unique_ptr<FtpServer> server;
};

// Opens a client the way the FTP secondary does: session, then connection.
bool openClient(ftpClass& ftp, const QString& address, const QString& proxy = {}, const QString& port = {})
{
    // Short-circuit: the session is not attempted when Internet_Open fails.
    return ftp.Internet_Open(proxy, port) && ftp.FtpSession_Open(address);
}

// --- transfers -------------------------------------------------------------

struct BlockCase {
    qsizetype size;
};

// Progress counts rise to the size; an upload reads at least 64 KiB at a
// time (fewer round trips), so only its last read may be smaller.
void expectCountsRiseToSize(const std::vector<std::int64_t>& counts, qsizetype size, bool upload)
{
    ASSERT_FALSE(counts.empty());
    EXPECT_EQ(counts.back(), size);
    for (std::size_t i = 1; i < counts.size(); ++i) {
        EXPECT_GT(counts[i], counts[i - 1]);
        if (upload) {
            EXPECT_GE(counts[i - 1] - (i >= 2 ? counts[i - 2] : 0), 64 * 1024) << "read " << i;
        }
    }
}

// Two fixture types let downloads and uploads be instantiated with different size lists.
class FtpDownloadBlockTest : public FtpClassTest, public ::testing::WithParamInterface<BlockCase> { };
class FtpUploadBlockTest : public FtpClassTest, public ::testing::WithParamInterface<BlockCase> { };

TEST_P(FtpDownloadBlockTest, ReportsEachBlockAndWritesWholeFile)
{
    const BlockCase& c = GetParam();
    startServer();
    const QByteArray content = patternBytes(c.size);
    writeFile(remote(QStringLiteral("appt.bak")), content);

    ftpClass ftp;
    ASSERT_TRUE(openClient(ftp, server->address())) << ftp.lastError().toStdString();
    ProgressLog progress;
    ASSERT_TRUE(ftp.DownloadFile(QStringLiteral("appt.bak"), local(QStringLiteral("appt.bak")), progress.callback()))
        << ftp.lastError().toStdString();

    EXPECT_EQ(readFile(local(QStringLiteral("appt.bak"))), content);
    std::vector<std::int64_t> counts = progress.counts();
    // At least one data report plus the blank report at the end.
    ASSERT_GE(counts.size(), 2u);
    EXPECT_EQ(counts.back(), 0) << "the blank at the end";
    counts.pop_back();
    expectCountsRiseToSize(counts, c.size, false);
    // Every report but the blank carries the full size as total and a caption naming the bytes so
    // far.
    for (std::size_t i = 0; i + 1 < progress.calls.size(); ++i) {
        EXPECT_EQ(progress.calls[i].total, std::optional<std::int64_t>(c.size));
        EXPECT_EQ(
            progress.calls[i].caption, QStringLiteral("Downloading appt.bak %1 bytes").arg(progress.calls[i].count));
    }
    // The closing report has no total and an empty caption.
    EXPECT_EQ(progress.calls.back().total, std::nullopt);
    EXPECT_EQ(progress.calls.back().caption, QString());
    EXPECT_EQ(entriesOf(localDir), QStringList { QStringLiteral("appt.bak") });
}

TEST_P(FtpUploadBlockTest, HandsOverBlocksAndReplacesRemoteFile)
{
    const BlockCase& c = GetParam();
    startServer();
    writeFile(remote(QStringLiteral("appt.bak")), "the old backup");
    const QByteArray content = patternBytes(c.size, 'k');
    writeFile(local(QStringLiteral("appt.bak")), content);

    ftpClass ftp;
    ASSERT_TRUE(openClient(ftp, server->address()));
    ProgressLog progress;
    ASSERT_TRUE(ftp.UploadFile(local(QStringLiteral("appt.bak")), QStringLiteral("appt.bak"), progress.callback()))
        << ftp.lastError().toStdString();

    EXPECT_EQ(readFile(remote(QStringLiteral("appt.bak"))), content);
    EXPECT_EQ(entriesOf(serverRoot), QStringList { QStringLiteral("appt.bak") }) << "no temporary file left behind";
    std::vector<std::int64_t> counts = progress.counts();
    ASSERT_GE(counts.size(), 2u);
    EXPECT_EQ(counts.back(), 0) << "the blank at the end";
    counts.pop_back();
    expectCountsRiseToSize(counts, c.size, true);
    for (std::size_t i = 0; i + 1 < progress.calls.size(); ++i) {
        EXPECT_EQ(progress.calls[i].total, std::optional<std::int64_t>(c.size));
        EXPECT_EQ(
            progress.calls[i].caption, QStringLiteral("Uploading appt.bak %1 bytes").arg(progress.calls[i].count));
    }
}

// Sizes of 1, exactly 1024, and just over 1024 and 2048 bytes, exactly 64 KiB, a size that fits no
// power-of-two block, and a size above 2 MiB that ends in a 3-byte remainder.
const auto BlockCases = ::testing::Values(BlockCase { 1 }, BlockCase { 1024 }, BlockCase { 1025 }, BlockCase { 2049 },
    BlockCase { 64 * 1024 }, BlockCase { 300000 }, BlockCase { 2 * 1024 * 1024 + 3 });
std::string blockCaseName(const ::testing::TestParamInfo<BlockCase>& info)
{
    // For example, size 1025 gives the name "Bytes1025".
    return "Bytes" + std::to_string(info.param.size);
}
// An empty remote file is a failed download (see EmptyOrMissingRemoteFile...).
INSTANTIATE_TEST_SUITE_P(Sizes, FtpDownloadBlockTest, BlockCases, blockCaseName);
// An empty local file is one empty write, reported once.
INSTANTIATE_TEST_SUITE_P(Sizes, FtpUploadBlockTest, ::testing::Values(BlockCase { 0 }), blockCaseName);
// Uploads also run every BlockCases size. Downloads run only these, since a zero-size download
// counts as a failure.
INSTANTIATE_TEST_SUITE_P(MoreSizes, FtpUploadBlockTest, BlockCases, blockCaseName);

TEST_F(FtpClassTest, LargeFileTravelsBothWaysUnchanged)
{
    startServer();
    const QByteArray content = patternBytes(3 * 1024 * 1024 + 17, 'q');
    writeFile(local(QStringLiteral("phone.bak")), content);
    {
        ftpClass ftp;
        ASSERT_TRUE(openClient(ftp, server->address()));
        ASSERT_TRUE(ftp.UploadFile(local(QStringLiteral("phone.bak")), QStringLiteral("phone.bak"), {}));
        ftp.FtpSession_Close();
        ftp.Internet_Close();
    }
    ftpClass ftp;
    ASSERT_TRUE(openClient(ftp, server->address()));
    // The remote size must match the uploaded size byte for byte.
    EXPECT_EQ(ftp.Get_FileSize(QStringLiteral("phone.bak")), content.size());
    ProgressLog progress;
    ASSERT_TRUE(ftp.DownloadFile(QStringLiteral("phone.bak"), local(QStringLiteral("again.bak")), progress.callback()));
    EXPECT_EQ(readFile(local(QStringLiteral("again.bak"))), content);
    ASSERT_GE(progress.calls.size(), 2u);
    // The second-to-last report is the last one with data, because the final report is the blank.
    EXPECT_EQ(progress.calls[progress.calls.size() - 2].count, content.size()) << "the last report before the blank";
}

TEST_F(FtpClassTest, TransfersArePassiveAndBinary)
{
    startServer();
    writeFile(remote(QStringLiteral("todo.bak")), patternBytes(100));
    ftpClass ftp;
    ASSERT_TRUE(openClient(ftp, server->address()));
    ASSERT_TRUE(ftp.DownloadFile(QStringLiteral("todo.bak"), local(QStringLiteral("todo.bak")), {}));
    const QString log = server->commandLog();
    EXPECT_THAT(log.toStdString(), HasSubstr("TYPE I"));
    // Either form of passive mode is accepted: the client opens the data connection itself.
    EXPECT_TRUE(log.contains(QStringLiteral("EPSV")) || log.contains(QStringLiteral("PASV"))) << log.toStdString();
    // PORT would mean active mode, where the server connects back to the client.
    EXPECT_THAT(log.toStdString(), Not(HasSubstr("PORT")));
    // The password text must not appear anywhere in the server's command log.
    EXPECT_THAT(log.toStdString(), Not(HasSubstr(server->options().password.toStdString())));
}

TEST_F(FtpClassTest, UploadLandsUnderTemporaryNameBeforeRename)
{
    startServer();
    writeFile(local(QStringLiteral("appt.bak")), patternBytes(3000));
    ftpClass ftp;
    ASSERT_TRUE(openClient(ftp, server->address()));
    ASSERT_TRUE(ftp.UploadFile(local(QStringLiteral("appt.bak")), QStringLiteral("appt.bak"), {}));
    const QString log = server->commandLog();
    // Each search starts from the previous hit, which enforces the order STOR, SIZE, RNFR, RNTO.
    // The upload goes to a temporary name, its size is checked, and only then is it renamed over
    // the target. A missing command yields -1 and fails the next comparison.
    const auto stor = log.indexOf(QStringLiteral("STOR appt.bak.corvane-upload"));
    const auto size = log.indexOf(QStringLiteral("SIZE appt.bak.corvane-upload"), stor);
    const auto from = log.indexOf(QStringLiteral("RNFR appt.bak.corvane-upload"), size);
    const auto to = log.indexOf(QStringLiteral("RNTO appt.bak"), from);
    EXPECT_GE(stor, 0) << log.toStdString();
    EXPECT_GT(size, stor);
    EXPECT_GT(from, size);
    EXPECT_GT(to, from);
}

TEST_F(FtpClassTest, UploadOfMissingLocalFileSendsNothing)
{
    startServer();
    writeFile(remote(QStringLiteral("appt.bak")), "kept");
    ftpClass ftp;
    ASSERT_TRUE(openClient(ftp, server->address()));
    ProgressLog progress;
    EXPECT_FALSE(ftp.UploadFile(local(QStringLiteral("nothing.bak")), QStringLiteral("appt.bak"), progress.callback()));
    // The missing file is noticed before any transfer starts, so not one progress report is made.
    EXPECT_TRUE(progress.calls.empty());
    // No STOR means the server's file was never touched.
    EXPECT_THAT(server->commandLog().toStdString(), Not(HasSubstr("STOR")));
    EXPECT_EQ(readFile(remote(QStringLiteral("appt.bak"))), "kept");
}

TEST_F(FtpClassTest, FailedRenameKeepsOldRemoteAndRemovesTemporary)
{
    startServer();
    // a folder of the backup's name: the server cannot rename a file over it
    QDir(serverRoot).mkpath(QStringLiteral("appt.bak/inside"));
    writeFile(local(QStringLiteral("appt.bak")), patternBytes(2000));
    ftpClass ftp;
    ASSERT_TRUE(openClient(ftp, server->address()));
    EXPECT_FALSE(ftp.UploadFile(local(QStringLiteral("appt.bak")), QStringLiteral("appt.bak"), {}));
    EXPECT_TRUE(QFileInfo(remote(QStringLiteral("appt.bak/inside"))).isDir());
    // The backup-named folder is not a file and is not listed, so an empty list means the
    // temporary upload was deleted after the rename failed.
    EXPECT_TRUE(entriesOf(serverRoot).isEmpty()) << entriesOf(serverRoot).join(u' ').toStdString();
}

// --- download failures leave the local file alone ---------------------------

TEST_F(FtpClassTest, EmptyOrMissingRemoteFileLeavesLocalFileUntouched)
{
    startServer();
    writeFile(remote(QStringLiteral("empty.bak")), QByteArray());
    // Both an empty and a missing remote file count as failures. Each pass rewrites the local file
    // first so both start from the same state.
    for (const QString& name : { QStringLiteral("empty.bak"), QStringLiteral("missing.bak") }) {
        SCOPED_TRACE(name.toStdString());
        writeFile(local(QStringLiteral("appt.bak")), "good local data");
        ftpClass ftp;
        ASSERT_TRUE(openClient(ftp, server->address()));
        EXPECT_FALSE(ftp.DownloadFile(name, local(QStringLiteral("appt.bak")), {}));
        EXPECT_EQ(readFile(local(QStringLiteral("appt.bak"))), "good local data");
        EXPECT_EQ(entriesOf(localDir), QStringList { QStringLiteral("appt.bak") });
    }
}

TEST_F(FtpClassTest, EmptyRemoteFileIsNotCreatedLocally)
{
    startServer();
    writeFile(remote(QStringLiteral("empty.bak")), QByteArray());
    ftpClass ftp;
    ASSERT_TRUE(openClient(ftp, server->address()));
    EXPECT_FALSE(ftp.DownloadFile(QStringLiteral("empty.bak"), local(QStringLiteral("appt.bak")), {}));
    // A failed download must not create the local file where none existed before.
    EXPECT_TRUE(entriesOf(localDir).isEmpty());
}

TEST_F(FtpClassTest, DroppedDownloadKeepsOldLocalFile)
{
    FtpServer::Options options;
    // The test's checks assume the server ends the transfer after this many bytes: the download
    // fails, and progress never exceeds it.
    options.dropAfter = 5000;
    startServer(options);
    writeFile(remote(QStringLiteral("appt.bak")), patternBytes(200000));
    writeFile(local(QStringLiteral("appt.bak")), "good local data");

    ftpClass ftp;
    ASSERT_TRUE(openClient(ftp, server->address()));
    ProgressLog progress;
    EXPECT_FALSE(ftp.DownloadFile(QStringLiteral("appt.bak"), local(QStringLiteral("appt.bak")), progress.callback()));
    EXPECT_EQ(readFile(local(QStringLiteral("appt.bak"))), "good local data");
    EXPECT_EQ(entriesOf(localDir), QStringList { QStringLiteral("appt.bak") });
    for (const auto& call : progress.calls)
        EXPECT_LE(call.count, 5000) << "never more than the server sent";
}

TEST_F(FtpClassTest, DroppedUploadKeepsOldRemoteFile)
{
    FtpServer::Options options;
    options.dropAfter = 5000;
    startServer(options);
    writeFile(remote(QStringLiteral("appt.bak")), "the old backup");
    writeFile(local(QStringLiteral("appt.bak")), patternBytes(200000));

    ftpClass ftp;
    ASSERT_TRUE(openClient(ftp, server->address()));
    EXPECT_FALSE(ftp.UploadFile(local(QStringLiteral("appt.bak")), QStringLiteral("appt.bak"), {}));
    EXPECT_EQ(readFile(remote(QStringLiteral("appt.bak"))), "the old backup");
    // The upload must not change its local source.
    EXPECT_EQ(readFile(local(QStringLiteral("appt.bak"))), patternBytes(200000));
    // With no RNFR, the partial temporary was never renamed over the old backup.
    EXPECT_THAT(server->commandLog().toStdString(), Not(HasSubstr("RNFR")));
}

// --- time-outs -------------------------------------------------------------

constexpr FtpTimeouts ShortTimeouts { std::chrono::seconds(2), std::chrono::seconds(2), std::chrono::seconds(2),
    std::chrono::seconds(60) };

// A loopback port whose queue of connections waiting to be accepted is
// full: the system leaves every further connection attempt unanswered, as
// for a host that is down or out of reach.
class FullListener {
public:
    // Binding to port 0 lets the system choose a free port, which getsockname reads back. port_
    // stays 0 if socket, bind, listen or getsockname fails, and callers check for that.
    FullListener()
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0
            || ::listen(listener_, 0) != 0
            || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        port_ = ntohs(address.sin_port);
        for (int& filler : fillers_) {
            // Non-blocking, so each connect returns at once instead of waiting; the result of
            // connect is ignored.
            filler = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            ::connect(filler, reinterpret_cast<sockaddr*>(&address), length);
        }
    }
    // Closes only the descriptors that were opened; the value -1 marks one that never was.
    ~FullListener()
    {
        for (const int fd : fillers_)
            if (fd >= 0)
                ::close(fd);
        if (listener_ >= 0)
            ::close(listener_);
    }
    FullListener(const FullListener&) = delete;
    FullListener& operator=(const FullListener&) = delete;

    std::uint16_t port() const { return port_; }

private:
    int listener_ = -1;
    // Two connection attempts to fill the queue of the backlog-0 listener.
    int fillers_[2] = { -1, -1 };
    std::uint16_t port_ = 0;
};

// A server behind a slow link answers every command within the wait for
// one reply, but its login as a whole takes longer than the wait for the
// connection: it is not taken for silent, and the open succeeds.
TEST_F(FtpClassTest, ASlowLinkWhoseRepliesEachComeInTimeLogsIn)
{
    startServer();
    QProcess relay;
    // The relay's first line of output is its listening port, read after waitForReadyRead below.
    relay.start(QStringLiteral("python3"),
        { QStringLiteral(CORVANE_SOURCE_DIR "/tests/support/delay_relay.py"), QStringLiteral("--target-host"),
            server->host(), QStringLiteral("--target-port"), QString::number(server->port()), QStringLiteral("--delay"),
            QStringLiteral("0.6") });
    ASSERT_TRUE(relay.waitForReadyRead(20'000)) << relay.readAllStandardError().toStdString();
    const QString relayPort = QString::fromLatin1(relay.readLine().trimmed());
    // Each reply takes 1.2 s there and back; the greeting, user, password and
    // directory together some 5 s, beyond the 2 s for the connection.
    QString address = server->address();
    // Replaces "@host/" with the relay's loopback address and port so the client goes through the
    // relay; the ASSERT_NE confirms a replacement happened.
    address.replace(
        QLatin1Char('@') + server->host() + QLatin1Char('/'), QStringLiteral("@127.0.0.1:%1/").arg(relayPort));
    ASSERT_NE(address, server->address());

    // ShortTimeouts keeps the total transfer bound at 60 s; the 2 s bound being tested is the wait
    // for the connection that the comment above describes.
    ftpClass ftp(ShortTimeouts);
    EXPECT_TRUE(openClient(ftp, address)) << ftp.lastError().toStdString();
    // Stops the relay before the QProcess goes out of scope, then waits for it to exit.
    relay.kill();
    relay.waitForFinished();
}

// A server that does not answer fails the open instead of hanging, ended by
// the bound of the connection or of the greeting. The failure names the
// server, how long it was given and whether the connection itself was made.
TEST_F(FtpClassTest, AnUnansweredServerFailsOpenNamingTheServerAndTheCause)
{
    FtpServer::Options options;
    options.silent = true; // accepts, never greets
    startServer(options);
    FullListener outOfReach;
    // A port of 0 means FullListener could not set up its listener.
    ASSERT_NE(outOfReach.port(), 0);
    const struct {
        QString address;
        QString text;
    } cases[] = {
        { server->address(),
            QStringLiteral("The server %1 did not answer within 2 s (connected, but no reply came).")
                .arg(server->host()) },
        { QStringLiteral("ftp://corvane:x@127.0.0.1:%1/").arg(outOfReach.port()),
            QStringLiteral("The server 127.0.0.1 did not answer within 2 s (connection timed out).") },
    };
    // Both cases fail as TimedOut; only the cause in brackets differs, depending on whether the
    // connection was made.
    for (const auto& [address, text] : cases) {
        SCOPED_TRACE(address.toStdString());
        ftpClass ftp(ShortTimeouts);
        EXPECT_FALSE(openClient(ftp, address));
        EXPECT_EQ(ftp.lastFailure(), FtpFailure::TimedOut);
        EXPECT_EQ(ftp.lastError(), text);
    }
}

TEST_F(FtpClassTest, StalledDownloadFailsAndKeepsOldLocalFile)
{
    FtpServer::Options options;
    // With the server stalling partway, the download can end only through a time-out bound.
    options.stallAfter = 3000;
    startServer(options);
    writeFile(remote(QStringLiteral("appt.bak")), patternBytes(100000));
    writeFile(local(QStringLiteral("appt.bak")), "good local data");
    // ShortTimeouts supplies the 2 s bound that ends the stall, well before the 60 s total.
    ftpClass ftp(ShortTimeouts);
    ASSERT_TRUE(openClient(ftp, server->address()));
    EXPECT_FALSE(ftp.DownloadFile(QStringLiteral("appt.bak"), local(QStringLiteral("appt.bak")), {}));
    EXPECT_EQ(ftp.lastFailure(), FtpFailure::TimedOut) << "ended by the stall bound";
    EXPECT_EQ(readFile(local(QStringLiteral("appt.bak"))), "good local data");
    EXPECT_EQ(entriesOf(localDir), QStringList { QStringLiteral("appt.bak") });
}

// A server that accepts the login and then falls silent fails the open as a
// time-out (the directory cannot be entered), never as a missing file.
TEST_F(FtpClassTest, ServerSilentAfterLoginFailsOpenAsTimedOut)
{
    FtpServer::Options options;
    options.silentAfterLogin = true;
    startServer(options);
    writeFile(remote(QStringLiteral("appt.bak")), "exists");
    ftpClass ftp(ShortTimeouts);
    EXPECT_FALSE(openClient(ftp, server->address()));
    EXPECT_EQ(ftp.lastFailure(), FtpFailure::TimedOut);
    EXPECT_EQ(ftp.lastError(),
        QStringLiteral("The server %1 did not answer within 2 s (connected, but no reply came).").arg(server->host()));
}

// While the server keeps still, the client asks about every 50 ms whether to
// go on; a "no" ends the step as cancelled and keeps the old local file.
TEST_F(FtpClassTest, WaitingAsksToGoOnAndStopsWhenCancelled)
{
    FtpServer::Options options;
    options.stallAfter = 3000;
    startServer(options);
    writeFile(remote(QStringLiteral("appt.bak")), patternBytes(100000));
    writeFile(local(QStringLiteral("appt.bak")), "good local data");
    int asked = 0;
    // The callback gets a duration and returns whether to go on; it returns false on its 40th
    // call. At about one ask every 50 ms, 40 asks come to roughly 2 s. The {} keeps the default
    // timeouts.
    ftpClass ftp({}, [&asked](std::chrono::steady_clock::duration) { return ++asked < 40; });
    ASSERT_TRUE(openClient(ftp, server->address()));
    EXPECT_FALSE(ftp.DownloadFile(QStringLiteral("appt.bak"), local(QStringLiteral("appt.bak")), {}));
    EXPECT_EQ(ftp.lastFailure(), FtpFailure::Cancelled);
    // Exactly 40 calls: the client stops asking after the first "no".
    EXPECT_EQ(asked, 40);
    EXPECT_EQ(readFile(local(QStringLiteral("appt.bak"))), "good local data");
    EXPECT_EQ(entriesOf(localDir), QStringList { QStringLiteral("appt.bak") });
}

// Every transfer has a total bound, whatever each of its requests does.
TEST_F(FtpClassTest, TransferEndsAtItsTotalBound)
{
    FtpServer::Options options;
    options.stallAfter = 3000;
    startServer(options);
    writeFile(remote(QStringLiteral("appt.bak")), patternBytes(100000));
    // The first three bounds are 20 s, so only the fourth, 2 s, can end the stalled transfer; the
    // error message names that 2 s.
    const FtpTimeouts timeouts { std::chrono::seconds(20), std::chrono::seconds(20), std::chrono::seconds(20),
        std::chrono::seconds(2) };
    ftpClass ftp(timeouts);
    ASSERT_TRUE(openClient(ftp, server->address()));
    EXPECT_FALSE(ftp.DownloadFile(QStringLiteral("appt.bak"), local(QStringLiteral("appt.bak")), {}));
    EXPECT_EQ(ftp.lastFailure(), FtpFailure::TimedOut);
    // what was measured, not "stopped answering": the server did send (a
    // loaded machine may deliver fewer of its 3000 bytes within the bound)
    EXPECT_THAT(ftp.lastError().toStdString(),
        testing::MatchesRegex("The server was too slow: received [1-9][0-9]* bytes in 2 s\\."));
}

// A caller's deadline for several calls (the FTP secondary: one bound for a
// data set, retries included) ends each of them, whatever its own bound.
TEST_F(FtpClassTest, AStepDeadlineBoundsEveryCall)
{
    FtpServer::Options options;
    options.stallAfter = 3000;
    startServer(options);
    writeFile(remote(QStringLiteral("appt.bak")), patternBytes(100000));
    ftpClass ftp;
    ASSERT_TRUE(openClient(ftp, server->address()));
    // The deadline is 2 s from now while the client keeps its default timeouts, so the deadline is
    // what ends the download.
    ftp.setStepDeadline(std::chrono::steady_clock::now() + std::chrono::seconds(2));
    EXPECT_FALSE(ftp.DownloadFile(QStringLiteral("appt.bak"), local(QStringLiteral("appt.bak")), {}));
    // A loaded machine may deliver fewer of the bytes before the deadline.
    EXPECT_THAT(ftp.lastError().toStdString(),
        testing::MatchesRegex("The server was too slow: received [1-9][0-9]* bytes in 2 s\\."));
}

// The bound counts from each step's start: a session kept open between the
// steps of a run is not ended by the time it stood idle.
TEST_F(FtpClassTest, IdleTimeBetweenStepsDoesNotCountAgainstTheBound)
{
    startServer();
    writeFile(remote(QStringLiteral("appt.bak")), patternBytes(5000));
    // A total bound of 1 s, shorter than the 1500 ms sleep below. Success shows the bound is
    // counted from the start of the download, not from the open.
    const FtpTimeouts timeouts { std::chrono::seconds(20), std::chrono::seconds(20), std::chrono::seconds(20),
        std::chrono::seconds(1) };
    ftpClass ftp(timeouts);
    ASSERT_TRUE(openClient(ftp, server->address()));
    QThread::msleep(1500); // idle past the bound
    EXPECT_TRUE(ftp.DownloadFile(QStringLiteral("appt.bak"), local(QStringLiteral("appt.bak")), {}))
        << ftp.lastError().toStdString();
    EXPECT_EQ(readFile(local(QStringLiteral("appt.bak"))), patternBytes(5000));
}

// --- logging in ------------------------------------------------------------

TEST_F(FtpClassTest, WrongPasswordFailsOpen)
{
    // and says why, without the password
    startServer();
    const QString address = QStringLiteral("ftp://corvane:not-the-password@%1/").arg(server->host());
    ftpClass ftp;
    EXPECT_TRUE(ftp.Internet_Open({}, {}));
    // The session fails even though Internet_Open succeeded.
    EXPECT_FALSE(ftp.FtpSession_Open(address));
    EXPECT_THAT(ftp.lastError().toStdString(), Not(HasSubstr("not-the-password")));
    EXPECT_EQ(ftp.lastFailure(), FtpFailure::LoginRefused);
    // The session never opened, so closing it reports 0.
    EXPECT_EQ(ftp.FtpSession_Close(), 0);
    // The internet handle was opened, so closing it reports 1.
    EXPECT_EQ(ftp.Internet_Close(), 1);
}

TEST_F(FtpClassTest, UnreachableServerFailsOpen)
{
    ftpClass ftp(ShortTimeouts);
    // Nothing serves this loopback address, and ShortTimeouts keeps the failure quick.
    EXPECT_FALSE(openClient(ftp, QStringLiteral("ftp://u:p@%1/backup/").arg(FtpServer::unusedLoopbackAddress())));
}

TEST_F(FtpClassTest, AnonymousLoginWithoutOrWithEmptyCredentials)
{
    FtpServer::Options options;
    options.anonymous = true;
    startServer(options);
    writeFile(remote(QStringLiteral("data/appt.bak")), "anonymous data");
    // No credentials at all, and an empty user and password, both lead to an anonymous login, as
    // the USER check after the loop shows.
    for (const QString& form : { QStringLiteral("ftp://%1/data/"), QStringLiteral("ftp://:@%1/data/") }) {
        const QString address = form.arg(server->host());
        SCOPED_TRACE(address.toStdString());
        ftpClass ftp;
        ASSERT_TRUE(openClient(ftp, address)) << ftp.lastError().toStdString();
        ASSERT_TRUE(ftp.DownloadFile(QStringLiteral("appt.bak"), local(QStringLiteral("appt.bak")), {}));
        EXPECT_EQ(readFile(local(QStringLiteral("appt.bak"))), "anonymous data");
    }
    EXPECT_THAT(server->commandLog().toStdString(), HasSubstr("USER anonymous"));
}

TEST_F(FtpClassTest, AnonymousLoginRefusedWhereServerWantsUser)
{
    startServer();
    ftpClass ftp;
    // Without credentials, the client tries anonymous, which this server refuses.
    EXPECT_FALSE(openClient(ftp, QStringLiteral("ftp://%1/").arg(server->host())));
}

TEST_F(FtpClassTest, LineBreakInAddressNeverReachesServer)
{
    startServer();
    writeFile(remote(QStringLiteral("appt.bak")), "kept");
    // If the user name were sent raw, the CR LF in it would start a second command, DELE. The open
    // must fail, the file must survive, and no DELE may be logged.
    const QString address = QStringLiteral("ftp://corvane\r\nDELE appt.bak:x@%1/").arg(server->host());
    ftpClass ftp;
    EXPECT_FALSE(openClient(ftp, address));
    EXPECT_EQ(readFile(remote(QStringLiteral("appt.bak"))), "kept");
    EXPECT_THAT(server->commandLog().toStdString(), Not(HasSubstr("DELE")));
}

TEST_F(FtpClassTest, TransfersNeedAnOpenSession)
{
    startServer();
    writeFile(remote(QStringLiteral("appt.bak")), "data");
    writeFile(local(QStringLiteral("up.bak")), "data");
    ftpClass ftp;
    ASSERT_TRUE(ftp.Internet_Open({}, {}));
    // Without a session, transfers fail and Get_FileSize reports 0.
    EXPECT_FALSE(ftp.DownloadFile(QStringLiteral("appt.bak"), local(QStringLiteral("appt.bak")), {}));
    EXPECT_FALSE(ftp.UploadFile(local(QStringLiteral("up.bak")), QStringLiteral("up.bak"), {}));
    EXPECT_EQ(ftp.Get_FileSize(QStringLiteral("appt.bak")), 0);
    EXPECT_EQ(ftp.FtpSession_Close(), 0);
    EXPECT_EQ(ftp.Internet_Close(), 1);
    // A second close finds nothing open and reports 0.
    EXPECT_EQ(ftp.Internet_Close(), 0);
}

// --- directories -----------------------------------------------------------

TEST_F(FtpClassTest, AbsoluteDirectoryIsEnteredAsWritten)
{
    startServer();
    writeFile(remote(QStringLiteral("backup/appt.bak")), "in backup");
    ftpClass ftp;
    ASSERT_TRUE(openClient(ftp, server->address(QStringLiteral("backup"))));
    // The directory from the address is reported in the absolute form with slashes on both sides.
    EXPECT_EQ(ftp.InitialDirectory(), QStringLiteral("/backup/"));
    ASSERT_TRUE(ftp.DownloadFile(QStringLiteral("appt.bak"), local(QStringLiteral("appt.bak")), {}));
    EXPECT_EQ(readFile(local(QStringLiteral("appt.bak"))), "in backup");
    EXPECT_THAT(server->commandLog().toStdString(), HasSubstr("CWD /backup/\n"));
    // Once the absolute form works, the bare relative form is never tried.
    EXPECT_THAT(server->commandLog().toStdString(), Not(HasSubstr("CWD backup\n")));
}

TEST_F(FtpClassTest, DirectoryFoundOnlyWithoutSlashesOnSecondTry)
{
    FtpServer::Options options;
    options.loginDir = QStringLiteral("home");
    startServer(options);
    // "/backup/" does not exist from the server's root; "backup" below the login directory does
    writeFile(remote(QStringLiteral("home/backup/appt.bak")), "relative backup");
    writeFile(local(QStringLiteral("todo.bak")), "uploaded");
    ftpClass ftp;
    ASSERT_TRUE(openClient(ftp, server->address(QStringLiteral("backup"))));
    ASSERT_TRUE(ftp.DownloadFile(QStringLiteral("appt.bak"), local(QStringLiteral("appt.bak")), {}));
    EXPECT_EQ(readFile(local(QStringLiteral("appt.bak"))), "relative backup");
    ASSERT_TRUE(ftp.UploadFile(local(QStringLiteral("todo.bak")), QStringLiteral("todo.bak"), {}));
    EXPECT_EQ(readFile(remote(QStringLiteral("home/backup/todo.bak"))), "uploaded");
    const std::string log = server->commandLog().toStdString();
    // The absolute form is tried first, and the relative form only after it fails.
    EXPECT_LT(log.find("CWD /backup/\n"), log.find("CWD backup\n"));
}

TEST_F(FtpClassTest, MissingDirectoryStillOpensAndUsesLoginDirectory)
{
    FtpServer::Options options;
    options.loginDir = QStringLiteral("home");
    startServer(options);
    writeFile(remote(QStringLiteral("home/appt.bak")), "login directory");
    writeFile(local(QStringLiteral("todo.bak")), "uploaded");
    ftpClass ftp;
    // A missing directory does not fail the open; downloads and uploads then use the login
    // directory.
    ASSERT_TRUE(openClient(ftp, server->address(QStringLiteral("no/such/dir"))));
    ASSERT_TRUE(ftp.DownloadFile(QStringLiteral("appt.bak"), local(QStringLiteral("appt.bak")), {}));
    EXPECT_EQ(readFile(local(QStringLiteral("appt.bak"))), "login directory");
    ASSERT_TRUE(ftp.UploadFile(local(QStringLiteral("todo.bak")), QStringLiteral("todo.bak"), {}));
    EXPECT_EQ(readFile(remote(QStringLiteral("home/todo.bak"))), "uploaded");
}

// An address percent-encoded as URLs are logs in with the decoded parts.
TEST_F(FtpClassTest, PercentEncodedAddressLogsInWithTheDecodedPassword)
{
    FtpServer::Options options;
    // The password holds '#', a space and '@', all of which the address below must percent-encode
    // (as %23, %20 and %40) to keep the URL readable.
    options.password = QStringLiteral("Pa55#w0rd @home");
    startServer(options);
    writeFile(remote(QStringLiteral("my backups/appt.bak")), "encoded");
    ftpClass ftp;
    ASSERT_TRUE(
        openClient(ftp, QStringLiteral("ftp://corvan%65:Pa55%23w0rd%20%40home@%1/my%20backups/").arg(server->host())))
        << ftp.lastError().toStdString();
    ASSERT_TRUE(ftp.DownloadFile(QStringLiteral("appt.bak"), local(QStringLiteral("appt.bak")), {}));
    EXPECT_EQ(readFile(local(QStringLiteral("appt.bak"))), "encoded");
}

TEST_F(FtpClassTest, AddressWithoutDirectoryStaysInLoginDirectory)
{
    FtpServer::Options options;
    options.loginDir = QStringLiteral("home");
    startServer(options);
    writeFile(remote(QStringLiteral("home/appt.bak")), "login directory");
    ftpClass ftp;
    // '%' is written as %25 so the password decodes back to itself when the address is parsed.
    const QString password = QString(options.password).replace(QLatin1Char('%'), QStringLiteral("%25"));
    ASSERT_TRUE(openClient(ftp, QStringLiteral("ftp://%1:%2@%3").arg(options.user, password, server->host())));
    // An address without a path leaves InitialDirectory empty, and no CWD is sent.
    EXPECT_EQ(ftp.InitialDirectory(), QString());
    ASSERT_TRUE(ftp.DownloadFile(QStringLiteral("appt.bak"), local(QStringLiteral("appt.bak")), {}));
    EXPECT_THAT(server->commandLog().toStdString(), Not(HasSubstr("CWD")));
}

TEST_F(FtpClassTest, DirectoryWithUrlSpecialCharactersIsSentVerbatim)
{
    startServer();
    // The folder name contains characters that have meaning in URLs. The download works only if
    // the client reaches the folder under this exact name, with "%41" kept as three characters.
    const QString folder = QStringLiteral("my backups #1 %41?");
    writeFile(remote(folder + QStringLiteral("/appt.bak")), "special");
    ftpClass ftp;
    ASSERT_TRUE(openClient(ftp, server->address(folder)));
    ASSERT_TRUE(ftp.DownloadFile(QStringLiteral("appt.bak"), local(QStringLiteral("appt.bak")), {}));
    EXPECT_EQ(readFile(local(QStringLiteral("appt.bak"))), "special");
}

TEST_F(FtpClassTest, RemoteSizeOfFileAndOfNothing)
{
    startServer();
    writeFile(remote(QStringLiteral("appt.bak")), patternBytes(4321));
    ftpClass ftp;
    ASSERT_TRUE(openClient(ftp, server->address()));
    EXPECT_EQ(ftp.Get_FileSize(QStringLiteral("appt.bak")), 4321);
    // A missing file reports 0, the same value an empty file would give.
    EXPECT_EQ(ftp.Get_FileSize(QStringLiteral("missing.bak")), 0);
}

// --- proxy -----------------------------------------------------------------

TEST_F(FtpClassTest, ServerReachableOnlyThroughProxyRefusesDirectLogin)
{
    FtpServer::Options options;
    options.withProxy = true;
    startServer(options);
    ftpClass ftp;
    // With withProxy set, the server refuses a direct login.
    EXPECT_FALSE(openClient(ftp, server->address()));
}

TEST_F(FtpClassTest, TransfersTravelThroughProxy)
{
    FtpServer::Options options;
    options.withProxy = true;
    startServer(options);
    writeFile(remote(QStringLiteral("appt.bak")), patternBytes(5000));
    writeFile(local(QStringLiteral("todo.bak")), patternBytes(3000, 'x'));
    const QString port = QString::number(server->proxyPort());
    for (const QString& proxy : { server->host(), QStringLiteral("socks5://") + server->host() }) {
        SCOPED_TRACE(proxy.toStdString());
        ftpClass ftp;
        ASSERT_TRUE(openClient(ftp, server->address(), proxy, port)) << ftp.lastError().toStdString();
        ASSERT_TRUE(ftp.DownloadFile(QStringLiteral("appt.bak"), local(QStringLiteral("appt.bak")), {}));
        EXPECT_EQ(readFile(local(QStringLiteral("appt.bak"))), patternBytes(5000));
        ASSERT_TRUE(ftp.UploadFile(local(QStringLiteral("todo.bak")), QStringLiteral("todo.bak"), {}))
            << ftp.lastError().toStdString();
        EXPECT_EQ(readFile(remote(QStringLiteral("todo.bak"))), patternBytes(3000, 'x'));
        // Removes this pass's files so the next pass cannot pass on leftovers.
        QFile::remove(local(QStringLiteral("appt.bak")));
        QFile::remove(remote(QStringLiteral("todo.bak")));
    }
    // The proxy logs the FTP target it was asked to reach, with port 21.
    EXPECT_THAT(server->proxyLog().toStdString(), HasSubstr(server->host().toStdString() + ":21\n"));
}

TEST_F(FtpClassTest, ProxyThatDoesNotAnswerFailsOpen)
{
    FtpServer::Options options;
    options.withProxy = true;
    startServer(options);
    ftpClass ftp(ShortTimeouts);
    // The proxy is given port 9 on the server's host, where the test expects no answer;
    // ShortTimeouts keeps the failure quick.
    EXPECT_FALSE(openClient(ftp, server->address(), server->host(), QStringLiteral("9")));
}

TEST_F(FtpClassTest, ProxyPortMustBeAPortNumber)
{
    // "http" is not a number, and 0 and 70000 lie outside 1..65535.
    for (const QString& port : { QStringLiteral("http"), QStringLiteral("0"), QStringLiteral("70000") }) {
        ftpClass ftp;
        EXPECT_FALSE(ftp.Internet_Open(QStringLiteral("proxy.example"), port)) << port.toStdString();
    }
    ftpClass ftp;
    EXPECT_TRUE(ftp.Internet_Open(QStringLiteral("proxy.example"), QString())) << "an empty port is the default";
}

} // namespace
} // namespace corvane
