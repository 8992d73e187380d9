#include "DbTool.h"

#include <QCoreApplication>

// corvane-db: record databases from the command line. Wiring only; the
// commands are in DbTool.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return corvane::DbTool().run(QCoreApplication::arguments().mid(1));
}
