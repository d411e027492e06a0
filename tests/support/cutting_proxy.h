#pragma once
// A network serial port whose far end goes away, as a restarted ser2net does:
// a loopback server that relays each connection to another port (or to
// nowhere) and then drops it, at once after accept, once the client has sent
// some bytes, or when the test says so. A drop after bytes is a reset (RST).

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

namespace hd::test {

class CuttingProxy {
public:
    // When each connection is dropped.
    struct Plan {
        int upstreamPort = 0;  // 127.0.0.1 port the bytes are relayed to; 0: none
        // 0: closed at once after accept; N: reset as soon as the client has sent
        // N bytes (checked after each piece received, so 1 cuts right after the
        // client's opening negotiation, which it sends in one piece); -1: only
        // on cutNow().
        long cutAfterClientBytes = -1;
    };

    explicit CuttingProxy(Plan plan) : plan_(plan) {
        listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address = loopback(0);
        socklen_t length = sizeof address;
        if (listener_ < 0 || pipe2(wake_, O_CLOEXEC) != 0 ||
            bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            listen(listener_, 4) != 0 ||
            getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~CuttingProxy() {
        stop_ = true;
        cutNow();
        if (thread_.joinable()) thread_.join();
        for (int fd : {listener_, wake_[0], wake_[1]})
            if (fd >= 0) ::close(fd);
    }
    CuttingProxy(const CuttingProxy&) = delete;
    CuttingProxy& operator=(const CuttingProxy&) = delete;

    std::string address() const { return "rfc2217://127.0.0.1:" + std::to_string(port_); }
    // Resets the connection being relayed now.
    void cutNow() {
        const char byte = 1;
        [[maybe_unused]] const auto n = ::write(wake_[1], &byte, 1);
    }

private:
    static sockaddr_in loopback(int port) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(port));
        return address;
    }

    // Waits until one of the descriptors is readable: its index, or -1 when the
    // wake-up pipe was written to.
    int waitReadable(std::initializer_list<int> fds) {
        pollfd entries[3] = {{wake_[0], POLLIN, 0}};
        nfds_t count = 1;
        for (int fd : fds)
            entries[count++] = {fd, POLLIN, 0};
        while (poll(entries, count, -1) < 0) {
        }
        if (entries[0].revents) {
            char byte;
            [[maybe_unused]] const auto n = ::read(wake_[0], &byte, 1);
            return -1;
        }
        for (nfds_t i = 1; i < count; ++i)
            if (entries[i].revents) return static_cast<int>(i - 1);
        return -1;
    }

    void serve() {
        while (!stop_) {
            if (waitReadable({listener_}) < 0) continue;
            const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) continue;
            if (plan_.cutAfterClientBytes == 0) {
                ::close(client);
                continue;
            }
            relay(client);
            const linger reset{1, 0};
            setsockopt(client, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
            ::close(client);
        }
    }

    // Relays until the plan's cut or until either side closes.
    void relay(int client) {
        int upstream = -1;
        if (plan_.upstreamPort > 0) {
            upstream = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            const sockaddr_in address = loopback(plan_.upstreamPort);
            if (connect(upstream, reinterpret_cast<const sockaddr*>(&address), sizeof address) !=
                0) {
                ::close(upstream);
                return;
            }
        }
        long fromClient = 0;
        for (;;) {
            const int ready =
                upstream >= 0 ? waitReadable({client, upstream}) : waitReadable({client});
            if (ready < 0) break;
            const int from = ready == 0 ? client : upstream;
            const int to = ready == 0 ? upstream : client;
            char buffer[512];
            const ssize_t n = recv(from, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            if (to >= 0 && send(to, buffer, static_cast<size_t>(n), MSG_NOSIGNAL) != n) break;
            if (from == client) fromClient += n;
            if (plan_.cutAfterClientBytes > 0 && fromClient >= plan_.cutAfterClientBytes) break;
        }
        if (upstream >= 0) ::close(upstream);
    }

    Plan plan_;
    int listener_ = -1;
    int wake_[2] = {-1, -1};
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace hd::test
