#pragma once

#include <termios.h>

namespace corvane::cli {

// The terminal on standard input with its echo off, for as long as the
// object lives, given back as it was on every way out: the end of the
// scope, and a signal that ends the program meanwhile (Ctrl-C, SIGTERM,
// SIGHUP, SIGQUIT). Such a signal then ends the program as it would have
// without this object (the shell sees it interrupted), after the settings
// are back. Nothing happens when standard input is no terminal. One at a
// time.
class QuietTerminal {
public:
    QuietTerminal();
    ~QuietTerminal();
    QuietTerminal(const QuietTerminal&) = delete;
    QuietTerminal& operator=(const QuietTerminal&) = delete;

    bool isTerminal() const { return isTerminal_; }

private:
    bool isTerminal_ = false;
};

} // namespace corvane::cli
