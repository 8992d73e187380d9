// corvane-qt-start: the least a program on QtCore does at its start, as
// corvane-cli does it (the library loaded, a QCoreApplication made, a line
// printed): what the whole-run benchmark holds the program's own start
// against.

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    const QCoreApplication app(argc, argv);
    std::printf("%s\n", qPrintable(QCoreApplication::applicationName()));
    return 0;
}
