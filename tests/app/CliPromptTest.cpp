// corvane-cli's password prompt on a pseudo-terminal: the echo is off while
// the person types, and the terminal is given back as it was whichever way
// the prompt is left.

#include "RecordEdits.h"
#include "WizardFixture.h"

#include <QFileInfo>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>

namespace corvane {
namespace {

class CliPromptTest : public test::WizardFixture {
protected:
    // Appends what the program shows on the terminal within waitMs; false
    // when it showed nothing more (or the terminal is gone).
    static bool readMore(int master, std::string& shown, int waitMs)
    {
        pollfd wait { master, POLLIN, 0 };
        if (::poll(&wait, 1, waitMs) <= 0)
            return false;
        char buffer[512];
        const ssize_t got = ::read(master, buffer, sizeof buffer);
        if (got <= 0)
            return false;
        shown.append(buffer, static_cast<std::size_t>(got));
        return true;
    }

    static std::string readUntil(int master, const std::string& text)
    {
        std::string shown;
        while (shown.find(text) == std::string::npos && readMore(master, shown, 20'000)) { }
        return shown;
    }

    // Waits up to 30 s for the program's end, reading what it still writes
    // so that it never blocks on a full terminal.
    static int waitForEnd(int master, pid_t child)
    {
        int status = 0;
        std::string shown;
        for (int i = 0; i < 300; ++i) {
            if (::waitpid(child, &status, WNOHANG) == child)
                return status;
            // A terminal whose other end is closed answers at once: wait all the same.
            if (!readMore(master, shown, 100))
                ::usleep(100'000);
        }
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        ADD_FAILURE() << "corvane-cli did not end; it showed: " << shown;
        return status;
    }
};

TEST_F(CliPromptTest, ThePromptGivesTheTerminalBackOnEveryWayOut)
{
    useOwnHome();
    test::writeDatabase(primary + "~appt.isd", DataSetKind::Appointments, { { "1", test::stampOf(45000.5) } });
    const std::string program = CORVANE_BINARY_DIR "/tools/corvane-cli/corvane-cli";
    ASSERT_TRUE(QFileInfo(QString::fromStdString(program)).isExecutable());
    const std::string primaryFolder = primary.toStdString();

    struct Case {
        const char* name;
        std::function<void(int master, pid_t child)> leave;
        std::optional<int> endingSignal; // nullopt: the program goes on and exits
    };
    const Case cases[] = {
        { "Ctrl-C", [](int master, pid_t) { ASSERT_EQ(::write(master, "\x03", 1), 1); }, SIGINT },
        { "SIGTERM", [](int, pid_t child) { ASSERT_EQ(::kill(child, SIGTERM), 0); }, SIGTERM },
        { "end of input", [](int master, pid_t) { ASSERT_EQ(::write(master, "\x04", 1), 1); }, std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int master = -1;
        const pid_t child = ::forkpty(&master, nullptr, nullptr, nullptr);
        ASSERT_GE(child, 0);
        if (child == 0) {
            // As a shell starts a program: no signal blocked or ignored.
            sigset_t none;
            sigemptyset(&none);
            ::sigprocmask(SIG_SETMASK, &none, nullptr);
            for (const int signal : { SIGINT, SIGTERM, SIGHUP, SIGQUIT })
                ::signal(signal, SIG_DFL);
            // Port 1 on loopback: no server; the prompt comes before any connection.
            ::execl(program.c_str(), "corvane-cli", "run", "--primary", primaryFolder.c_str(), "--secondary",
                "ftp://ann@127.0.0.1:1/", "--data-sets=appointments", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        const std::string shown = readUntil(master, "Password for ann@127.0.0.1");
        termios during {};
        ASSERT_EQ(::tcgetattr(master, &during), 0);
        EXPECT_EQ(during.c_lflag & ECHO, 0u) << shown;
        ASSERT_NE(shown.find("Password for"), std::string::npos) << shown;

        c.leave(master, child);
        const int status = waitForEnd(master, child);
        termios after {};
        ASSERT_EQ(::tcgetattr(master, &after), 0);
        EXPECT_NE(after.c_lflag & ECHO, 0u) << "the echo stayed off";
        if (c.endingSignal) {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == *c.endingSignal) << "status " << status;
        } else {
            EXPECT_TRUE(WIFEXITED(status)) << "status " << status;
        }
        ::close(master);
    }
}

} // namespace
} // namespace corvane
