#pragma once
// The interface behind a network serial port speaking RFC 2217. Line settings
// and DTR changes travel in band, in order with the data bytes.

#include <string>
#include <vector>

#include "link/port/port_backend.h"
#include "link/port/rfc2217.h"

namespace hd {

class Rfc2217Backend final : public PortBackend {
public:
    Rfc2217Backend(std::string host, uint16_t port);
    ~Rfc2217Backend() override { close(); }

    bool open() override;
    void close() override;
    int write(std::span<const uint8_t> bytes, RealTimePoint deadline) override;
    int readSome(std::span<uint8_t> buffer, RealTimePoint deadline) override;
    void purge() override;
    bool setDtr(bool active) override;
    PortDescription describe() const override {
        return {"rfc2217", host_ + ":" + std::to_string(port_), {}, {}};
    }

private:
    bool connectSocket();
    bool sendRaw(const std::vector<uint8_t>& bytes, RealTimePoint deadline);
    void answerNegotiation(uint8_t verb, uint8_t option);

    std::string host_;
    uint16_t port_;
    int fd_ = -1;
    rfc2217::Decoder decoder_;
    std::vector<uint8_t> decoded_;  // data bytes decoded but not yet handed out
    std::vector<uint8_t> replies_;  // negotiation answers waiting to be sent
};

}  // namespace hd
