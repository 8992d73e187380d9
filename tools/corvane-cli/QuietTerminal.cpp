#include "QuietTerminal.h"

#include <csignal>
#include <unistd.h>

#include <array>

namespace corvane::cli {

namespace {

constexpr std::array<int, 4> EndingSignals { SIGINT, SIGTERM, SIGHUP, SIGQUIT };

// Read by the signal handler: set before it is installed, and left alone
// until it is taken out again.
termios savedSettings {};
std::array<struct sigaction, EndingSignals.size()> previousActions {};
std::array<bool, EndingSignals.size()> installed {};

void restoreTerminal()
{
    tcsetattr(STDIN_FILENO, TCSANOW, &savedSettings);
}

// Only async-signal-safe calls: the settings back, the line the person was
// typing ended, and the signal delivered again with its own action, which
// ends the program.
void giveBackAndEnd(int signal)
{
    restoreTerminal();
    const char newline = '\n';
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, &newline, 1);
    for (std::size_t i = 0; i < EndingSignals.size(); ++i)
        if (EndingSignals[i] == signal)
            sigaction(signal, &previousActions[i], nullptr);
    raise(signal); // delivered once this handler returns: the signal is blocked while it runs
}

void installHandlers()
{
    for (std::size_t i = 0; i < EndingSignals.size(); ++i) {
        struct sigaction current { };
        sigaction(EndingSignals[i], nullptr, &current);
        // A signal ignored (a job started in the background) stays ignored;
        // one the program handles itself is not taken over.
        installed[i] = current.sa_handler == SIG_DFL && (current.sa_flags & SA_SIGINFO) == 0;
        if (!installed[i])
            continue;
        struct sigaction action { };
        action.sa_handler = giveBackAndEnd;
        sigfillset(&action.sa_mask); // no second signal halfway through the first
        sigaction(EndingSignals[i], &action, &previousActions[i]);
    }
}

void removeHandlers()
{
    for (std::size_t i = 0; i < EndingSignals.size(); ++i)
        if (installed[i])
            sigaction(EndingSignals[i], &previousActions[i], nullptr);
}

} // namespace

QuietTerminal::QuietTerminal()
{
    isTerminal_ = tcgetattr(STDIN_FILENO, &savedSettings) == 0;
    if (!isTerminal_)
        return;
    installHandlers();
    termios quiet = savedSettings;
    quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
    quiet.c_lflag |= ECHONL;
    tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
}

QuietTerminal::~QuietTerminal()
{
    if (!isTerminal_)
        return;
    restoreTerminal();
    removeHandlers();
}

} // namespace corvane::cli
