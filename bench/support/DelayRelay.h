#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace corvane::bench {

// A TCP relay on loopback that holds every chunk for a fixed time in each
// direction, as a link with that one-way delay would (chunks in flight
// overlap; a round trip costs twice the delay). It listens on a loopback
// address of its own and forwards to the same port of the server's address.
// For FTP it also relays the passive data connections: a "229 ... (|||port|)"
// reply from the server opens a relay on that port first.
//
// Every thread ends by itself: a pump when its connection closes, a
// listener when the relay goes (it polls its stop flag every 100 ms).
class DelayRelay {
public:
    DelayRelay(QString relayHost, QString serverHost, std::chrono::milliseconds delay)
        : relayHost_(std::move(relayHost))
        , serverHost_(std::move(serverHost))
        , delay_(delay)
    {
    }
    ~DelayRelay()
    {
        stopping_ = true;
        for (std::thread& listener : listeners_)
            listener.join();
    }
    DelayRelay(const DelayRelay&) = delete;
    DelayRelay& operator=(const DelayRelay&) = delete;

    // Starts relaying `port`; false when the relay's address cannot take it.
    bool relay(std::uint16_t port)
    {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        const int yes = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in address = addressOf(relayHost_, port);
        if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 16) != 0) {
            close(fd);
            return false;
        }
        std::lock_guard lock(listenersMutex_);
        listeners_.emplace_back([this, fd, port] { acceptLoop(fd, port); });
        return true;
    }

    QString host() const { return relayHost_; }

private:
    struct Chunk {
        std::chrono::steady_clock::time_point due;
        QByteArray bytes; // empty: the sender closed
    };
    struct Queue {
        std::mutex mutex;
        std::condition_variable ready;
        std::deque<Chunk> chunks;
    };

    static sockaddr_in addressOf(const QString& host, std::uint16_t port)
    {
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        inet_pton(AF_INET, host.toLatin1().constData(), &address.sin_addr);
        return address;
    }

    void acceptLoop(int listening, std::uint16_t port)
    {
        while (!stopping_) {
            pollfd waiting { listening, POLLIN, 0 };
            if (poll(&waiting, 1, 100) <= 0)
                continue;
            const int client = accept(listening, nullptr, nullptr);
            if (client < 0)
                continue;
            const int server = socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in target = addressOf(serverHost_, port);
            if (connect(server, reinterpret_cast<sockaddr*>(&target), sizeof target) != 0) {
                close(client);
                close(server);
                continue;
            }
            const bool control = port == 21;
            pump(client, server, false);
            pump(server, client, control); // the server's replies name the passive ports
        }
        close(listening);
    }

    // Moves bytes from one socket to the other, each chunk `delay_` late.
    void pump(int from, int to, bool watchPassivePorts)
    {
        auto queue = std::make_shared<Queue>();
        std::thread([this, from, queue, watchPassivePorts] {
            QByteArray line;
            char buffer[65536];
            for (;;) {
                const ssize_t got = read(from, buffer, sizeof buffer);
                QByteArray bytes = got > 0 ? QByteArray(buffer, got) : QByteArray();
                if (watchPassivePorts)
                    openPassivePorts(line, bytes);
                std::lock_guard lock(queue->mutex);
                queue->chunks.push_back({ std::chrono::steady_clock::now() + delay_, bytes });
                queue->ready.notify_one();
                if (got <= 0)
                    return;
            }
        }).detach();
        std::thread([from, to, queue] {
            for (;;) {
                Chunk chunk;
                {
                    std::unique_lock lock(queue->mutex);
                    queue->ready.wait(lock, [&] { return !queue->chunks.empty(); });
                    chunk = std::move(queue->chunks.front());
                    queue->chunks.pop_front();
                }
                std::this_thread::sleep_until(chunk.due);
                if (chunk.bytes.isEmpty()) {
                    shutdown(to, SHUT_WR);
                    shutdown(from, SHUT_RD);
                    return;
                }
                for (qsizetype sent = 0; sent < chunk.bytes.size();) {
                    const ssize_t wrote = write(to, chunk.bytes.constData() + sent, chunk.bytes.size() - sent);
                    if (wrote <= 0)
                        return;
                    sent += wrote;
                }
            }
        }).detach();
    }

    // "229 Entering extended passive mode (|||PORT|)": relay PORT before the
    // client hears of it.
    void openPassivePorts(QByteArray& line, const QByteArray& bytes)
    {
        line += bytes;
        for (qsizetype end = line.indexOf('\n'); end >= 0; end = line.indexOf('\n')) {
            const QByteArray reply = line.left(end);
            line.remove(0, end + 1);
            const qsizetype open = reply.indexOf("(|||");
            if (!reply.startsWith("229") || open < 0)
                continue;
            const std::uint16_t port = static_cast<std::uint16_t>(reply.mid(open + 4).split('|').value(0).toUInt());
            std::lock_guard lock(portsMutex_);
            if (port && ports_.insert(port).second)
                relay(port);
        }
    }

    QString relayHost_;
    QString serverHost_;
    std::chrono::milliseconds delay_;
    std::atomic<bool> stopping_ { false };
    std::mutex listenersMutex_;
    std::vector<std::thread> listeners_;
    std::mutex portsMutex_;
    std::set<std::uint16_t> ports_;
};

} // namespace corvane::bench
