#include "support/ServerPorts.h"

#include <QByteArray>

#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace corvane::test {

namespace {

QString problem; // empty while the ports are usable
bool ownMounts = false; // the program has a mount namespace of its own

bool writeProcFile(const char* name, const QByteArray& text)
{
    const int fd = ::open(name, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, text.constData(), static_cast<std::size_t>(text.size())) == text.size();
    ::close(fd);
    return written;
}

bool bringLoopbackUp()
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    ifreq request {};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    bool up = ::ioctl(fd, SIOCGIFFLAGS, &request) == 0;
    request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP);
    up = up && ::ioctl(fd, SIOCSIFFLAGS, &request) == 0;
    ::close(fd);
    return up;
}

QString systemError(const char* what)
{
    return QString::fromLatin1(what) + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
}

// A mount namespace whose changes reach no other program.
bool enterOwnMounts(int flags)
{
    return ::unshare(flags) == 0 && ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

// Enters a user, network and mount namespace; empty on success, else why not.
QString enterOwnNetwork()
{
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0)
        return systemError("no user namespace (unshare)");
    // The user stays themselves inside: only their own ids are mapped.
    if (!writeProcFile("/proc/self/setgroups", "deny")
        || !writeProcFile("/proc/self/uid_map", QByteArray::number(uid) + ' ' + QByteArray::number(uid) + " 1")
        || !writeProcFile("/proc/self/gid_map", QByteArray::number(gid) + ' ' + QByteArray::number(gid) + " 1"))
        return systemError("the user namespace could not map the user");
    if (!bringLoopbackUp())
        return systemError("the loopback interface could not be brought up");
    // The servers (python3, sshd) are programs of their own: they keep no
    // privilege, so the namespace lets anyone open low ports.
    if (!writeProcFile("/proc/sys/net/ipv4/ip_unprivileged_port_start", "0"))
        return systemError("low ports could not be opened to the user");
    ownMounts = enterOwnMounts(CLONE_NEWNS);
    return {};
}

} // namespace

void prepareServerPorts()
{
    if (::geteuid() == 0) {
        ownMounts = enterOwnMounts(CLONE_NEWNS);
        return;
    }
    const QString failure = enterOwnNetwork();
    if (failure.isEmpty())
        return;
    problem = QStringLiteral("the FTP and SSH test servers need ports 21 and 22, which only root may open here, "
                             "and this program could not move into a network namespace of its own (")
        + failure + QStringLiteral("); run the tests as root or allow unprivileged user namespaces");
    std::fprintf(stderr, "corvane tests: %s\n", problem.toLocal8Bit().constData());
}

bool serverPortsUsable()
{
    return problem.isEmpty();
}

QString serverPortsProblem()
{
    return problem;
}

bool overlayFile(const QString& replacement, const QString& target)
{
    return ownMounts
        && ::mount(replacement.toLocal8Bit().constData(), target.toLocal8Bit().constData(), nullptr, MS_BIND, nullptr)
        == 0;
}

void removeOverlay(const QString& target)
{
    if (ownMounts)
        ::umount2(target.toLocal8Bit().constData(), MNT_DETACH);
}

} // namespace corvane::test
