// A preload library that counts a program's durable flushes: every call of
// fsync and fdatasync (the calls SQLite, Qt's QSaveFile and the engine use)
// is counted and passed on. At exit the count is appended, as one line
// "<fsync> <fdatasync>", to the file that CORVANE_FLUSH_LOG names.
//
//   LD_PRELOAD=libcorvane_flush_counter.so CORVANE_FLUSH_LOG=/tmp/flushes program ...

#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

std::atomic<long> fsyncCalls { 0 };
std::atomic<long> fdatasyncCalls { 0 };

using SyncCall = int (*)(int);

SyncCall nextNamed(const char* name)
{
    // dlsym answers an object pointer; the bits are copied into the function
    // pointer, which ISO C++ allows no cast for.
    void* symbol = dlsym(RTLD_NEXT, name);
    SyncCall call = nullptr;
    std::memcpy(&call, &symbol, sizeof call);
    return call;
}

__attribute__((destructor)) void reportFlushes()
{
    const char* log = std::getenv("CORVANE_FLUSH_LOG");
    if (!log || !*log)
        return;
    std::FILE* out = std::fopen(log, "a");
    if (!out)
        return;
    std::fprintf(out, "%ld %ld\n", fsyncCalls.load(), fdatasyncCalls.load());
    std::fclose(out);
}

} // namespace

extern "C" int fsync(int fd)
{
    static const SyncCall real = nextNamed("fsync");
    ++fsyncCalls;
    return real(fd);
}

extern "C" int fdatasync(int fd)
{
    static const SyncCall real = nextNamed("fdatasync");
    ++fdatasyncCalls;
    return real(fd);
}
