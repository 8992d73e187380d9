#include "settings/ProgramModule.h"

#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>

#include <map>
#include <mutex>

namespace corvane {

namespace {

#ifdef CORVANE_BUILD_TREE
// Whether the running program lies in the tree it was built in. Only builds
// other than a package's know their tree; an installed program never does.
bool runsFromBuildTree()
{
    const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    const QString tree = QFileInfo(QFile::decodeName(CORVANE_BUILD_TREE)).canonicalFilePath();
    return !program.isEmpty() && !tree.isEmpty() && program.startsWith(tree + QLatin1Char('/'));
}
#endif

// An opened module, or why it could not be opened.
struct OpenedModule {
    void* handle = nullptr;
    QString error;
};

// The loader's words, starting with the module's path; they mostly name it already.
QString namingModule(const QString& modulePath, const QString& why)
{
    return why.startsWith(modulePath) ? why : modulePath + QStringLiteral(": ") + why;
}

} // namespace

QString programModuleFolder()
{
#ifdef CORVANE_BUILD_TREE
    static const bool fromTree = runsFromBuildTree();
    if (fromTree)
        return QFile::decodeName(CORVANE_BUILD_TREE_MODULE_DIR "/");
#endif
    return QFile::decodeName(CORVANE_MODULE_DIR "/");
}

void* programModuleFunction(const QString& modulePath, const char* symbol, QString& error)
{
    static std::mutex guard;
    static std::map<QString, OpenedModule> opened;
    const std::lock_guard<std::mutex> lock(guard);
    auto found = opened.find(modulePath);
    if (found == opened.end()) {
        OpenedModule module;
        // RTLD_NOW: a module that cannot resolve everything fails here, not
        // midway through a transfer. Never closed: objects it made may live
        // until the program ends.
        module.handle = dlopen(QFile::encodeName(modulePath).constData(), RTLD_NOW | RTLD_LOCAL);
        if (!module.handle)
            module.error = QString::fromLocal8Bit(dlerror());
        found = opened.emplace(modulePath, std::move(module)).first;
    }
    if (!found->second.handle) {
        error = namingModule(modulePath, found->second.error);
        return nullptr;
    }
    dlerror(); // clears an earlier error
    void* function = dlsym(found->second.handle, symbol);
    if (!function) {
        const char* reason = dlerror();
        error = namingModule(modulePath,
            reason ? QString::fromLocal8Bit(reason) : QStringLiteral("no function ") + QLatin1String(symbol));
    }
    return function;
}

} // namespace corvane
