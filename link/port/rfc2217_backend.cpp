/*
 * Reaches the interface through a network serial port: connectSocket opens a non-blocking TCP
 * connection, open sends the Telnet options and the 115200 8N1 line settings with RTS inactive and
 * DTR active, and the PortBackend calls then work on that socket. Written data is IAC-escaped;
 * received bytes pass through decoder_, whose data lands in decoded_ and whose negotiation answers
 * collect in replies_ to be sent after each feed. COM-PORT answers from the server are decoded and
 * ignored. close resets the socket, both buffers and the decoder together.
 */
#include "link/port/rfc2217_backend.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "link/port/fd_io.h"
#include "link/port/transfer_result.h"

namespace hd {
namespace {

using namespace rfc2217;

constexpr auto kConnectTimeout = std::chrono::seconds(3);
constexpr uint32_t kBaudRate = 115200;

// Options we enable on our side when the server sends DO.
bool weOffer(uint8_t option) {
    return option == telnet::BINARY || option == telnet::SGA || option == telnet::COM_PORT_OPTION;
}

// ECHO is accepted from the server but not offered by us.
bool weAccept(uint8_t option) {
    return option == telnet::BINARY || option == telnet::SGA || option == telnet::ECHO ||
           option == telnet::COM_PORT_OPTION;
}

// The options we announce at the start; answers to them need no reply.
std::vector<uint8_t> openingNegotiation() {
    std::vector<uint8_t> out;
    appendNegotiation(out, telnet::WILL, telnet::COM_PORT_OPTION);
    appendNegotiation(out, telnet::WILL, telnet::BINARY);
    appendNegotiation(out, telnet::DO, telnet::BINARY);
    appendNegotiation(out, telnet::WILL, telnet::SGA);
    appendNegotiation(out, telnet::DO, telnet::SGA);
    // Big-endian: 115200 goes out as 00 01 C2 00.
    const uint8_t baud[] = {kBaudRate >> 24, (kBaudRate >> 16) & 0xFF, (kBaudRate >> 8) & 0xFF,
                            kBaudRate & 0xFF};
    appendComPort(out, com::SET_BAUDRATE, baud);
    appendComPort(out, com::SET_DATASIZE, std::initializer_list<uint8_t>{8});
    appendComPort(out, com::SET_PARITY, std::initializer_list<uint8_t>{com::PARITY_NONE});
    appendComPort(out, com::SET_STOPSIZE, std::initializer_list<uint8_t>{com::STOPSIZE_ONE});
    appendComPort(out, com::SET_CONTROL, std::initializer_list<uint8_t>{com::CONTROL_NO_FLOW});
    appendComPort(out, com::SET_CONTROL, std::initializer_list<uint8_t>{com::CONTROL_RTS_OFF});
    appendComPort(out, com::SET_CONTROL, std::initializer_list<uint8_t>{com::CONTROL_DTR_ON});
    return out;
}

}  // namespace

Rfc2217Backend::Rfc2217Backend(std::string host, uint16_t port)
    : host_(std::move(host)),
      port_(port),
      decoder_({[this](uint8_t verb, uint8_t option) { answerNegotiation(verb, option); }, {}}) {}

void Rfc2217Backend::answerNegotiation(uint8_t verb, uint8_t option) {
    // Requests for what we already asked for are the peer's agreement; only
    // refuse what we do not speak, so negotiation never loops.
    if (verb == telnet::DO && !weOffer(option)) appendNegotiation(replies_, telnet::WONT, option);
    if (verb == telnet::WILL && !weAccept(option))
        appendNegotiation(replies_, telnet::DONT, option);
}

bool Rfc2217Backend::connectSocket() {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host_.c_str(), std::to_string(port_).c_str(), &hints, &found) != 0)
        return false;
    // One deadline covers every address, so the connection attempts together wait no more than 3
    // seconds.
    const auto deadline = std::chrono::steady_clock::now() + kConnectTimeout;
    for (addrinfo* a = found; a && fd_ < 0; a = a->ai_next) {
        fd_ = socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd_ < 0) continue;
        int error = 0;
        socklen_t length = sizeof error;
        // A non-blocking connect usually fails with EINPROGRESS; success is then known only from
        // SO_ERROR once the socket becomes writable.
        const bool connected =
            (connect(fd_, a->ai_addr, a->ai_addrlen) == 0 ||
             (errno == EINPROGRESS && waitForFd(fd_, POLLOUT, deadline) &&
              getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0));
        // close sets fd_ back to -1, so the loop goes on with the next address.
        if (!connected) close();
    }
    freeaddrinfo(found);
    if (fd_ < 0) return false;
    // Every K-line byte waits for its echo: small segments must leave at once.
    int on = 1;
    setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return true;
}

bool Rfc2217Backend::open() {
    close();
    if (!connectSocket()) return false;
    // If the settings cannot be sent the socket is closed, so open reports failure with nothing
    // left open.
    if (!sendRaw(openingNegotiation(), std::chrono::steady_clock::now() + kConnectTimeout)) {
        close();
        return false;
    }
    return true;
}

void Rfc2217Backend::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    decoded_.clear();
    replies_.clear();
    decoder_.reset();
}

bool Rfc2217Backend::sendRaw(const std::vector<uint8_t>& bytes, RealTimePoint deadline) {
    return fd_ >= 0 && writeAllFd(fd_, bytes.data(), bytes.size(), deadline) == transfer::Ok;
}

int Rfc2217Backend::write(std::span<const uint8_t> bytes, RealTimePoint deadline) {
    if (fd_ < 0) return transfer::CouldNotStart;
    std::vector<uint8_t> out;
    appendEscaped(out, bytes);
    // writeAllFd's result is returned as it is, so its codes are those of the fd helpers.
    return writeAllFd(fd_, out.data(), out.size(), deadline);
}

int Rfc2217Backend::readSome(std::span<uint8_t> buffer, RealTimePoint deadline) {
    if (fd_ < 0) return -1;
    // A received chunk may hold only Telnet commands, leaving decoded_ empty; the loop then reads
    // again.
    while (decoded_.empty()) {
        uint8_t raw[512];
        const ssize_t n = recv(fd_, raw, sizeof raw, 0);
        if (n == 0) return -1;  // the peer closed the connection
        if (n < 0) {
            if (errno != EAGAIN && errno != EINTR) return -1;
            // The socket is non-blocking, so an empty receive buffer shows as EAGAIN; 0 is
            // returned only when waiting until the deadline brings nothing.
            if (!waitForFd(fd_, POLLIN, deadline)) return 0;
            continue;
        }
        decoder_.feed(std::span(raw, static_cast<size_t>(n)), decoded_);
        if (!replies_.empty()) {
            // The replies are taken out first so that answers produced by later feeds collect in
            // an empty replies_.
            const auto replies = std::move(replies_);
            replies_.clear();
            // Answers go out right after the feed that produced them, within the caller's
            // deadline.
            if (!sendRaw(replies, deadline)) return -1;
        }
    }
    // At most buffer.size() bytes are handed over; the rest stays in decoded_ for the next call.
    const size_t count = std::min(buffer.size(), decoded_.size());
    std::copy_n(decoded_.begin(), count, buffer.begin());
    decoded_.erase(decoded_.begin(), decoded_.begin() + static_cast<std::ptrdiff_t>(count));
    return static_cast<int>(count);
}

void Rfc2217Backend::purge() {
    // What the socket already holds arrived before the purge: it goes too.
    uint8_t raw[512];
    ssize_t n;
    while (fd_ >= 0 && (n = recv(fd_, raw, sizeof raw, 0)) > 0)
        decoder_.feed(std::span(raw, static_cast<size_t>(n)), decoded_);
    decoded_.clear();
    std::vector<uint8_t> out;
    appendComPort(out, com::PURGE_DATA, std::initializer_list<uint8_t>{com::PURGE_BOTH});
    // The server is then asked to purge both directions of the real port.
    sendRaw(out, clock::realDeadlineAfterMs(500));
}

bool Rfc2217Backend::setDtr(bool active) {
    std::vector<uint8_t> out;
    appendComPort(
        out, com::SET_CONTROL,
        std::initializer_list<uint8_t>{active ? com::CONTROL_DTR_ON : com::CONTROL_DTR_OFF});
    // True only when the whole command was written within 500 ms.
    return sendRaw(out, clock::realDeadlineAfterMs(500));
}

}  // namespace hd
