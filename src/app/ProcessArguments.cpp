#include "app/ProcessArguments.h"

#include "secondary/RemoteAddress.h"

#include <cstring>

namespace corvane {

QStringList takeArgumentsHidingPasswords(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    for (int i = 1; i < argc; ++i) {
        // Read as Latin-1, each byte one character: the spans' offsets are
        // the argument's byte offsets, whatever the encoding.
        for (const PasswordSpan& span : passwordSpansIn(QString::fromLatin1(argv[i])))
            std::memset(argv[i] + span.start, '*', static_cast<std::size_t>(span.end - span.start));
    }
    return arguments;
}

} // namespace corvane
