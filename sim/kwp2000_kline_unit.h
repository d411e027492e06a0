#pragma once
// A simulated KWP2000 unit on the K-line: it answers its 5-baud address with
// the sync byte and KWP2000 key bytes, takes the complement of key byte 2,
// confirms with the complement of its address, and then answers ISO 14230
// messages (format byte, target, source, data, checksum). Without a request
// for 5 s (P3) it leaves the line.

#include "sim/kline_unit.h"
#include "sim/kwp2000_unit.h"

namespace hd::sim {

class Kwp2000KLineUnit final : public KLineUnit {
public:
    Kwp2000KLineUnit(Kwp2000UnitConfig config, std::shared_ptr<RequestLog> log)
        : unit_(std::move(config), std::move(log)) {}

    uint8_t address() const override { return unit_.config().address; }
    void serve(KLineEndpoint& line) override;

private:
    bool wakeUp(KLineEndpoint& line);
    std::optional<std::vector<uint8_t>> receiveRequest(KLineEndpoint& line);
    void sendAnswer(KLineEndpoint& line, std::span<const uint8_t> data, bool badChecksum);

    Kwp2000Unit unit_;
};

}  // namespace hd::sim
