#pragma once
// A simulated KW1281 control unit: it answers its 5-baud address, sends its
// identification, and then serves the tester's requests one block at a time
// from its profile data. What the tester changes (coding, cleared faults,
// saved adaptation values) stays changed for later connections, as in a car.

#include <deque>
#include <memory>
#include <optional>

#include "sim/kline_unit.h"
#include "sim/kw1281_unit_config.h"
#include "sim/kw1281_unit_link.h"
#include "sim/request_log.h"

namespace hd::sim {

class Kw1281Unit final : public KLineUnit {
public:
    Kw1281Unit(Kw1281UnitConfig config, std::shared_ptr<RequestLog> log)
        : config_(std::move(config)), log_(std::move(log)) {}

    uint8_t address() const override { return config_.address; }
    void serve(KLineEndpoint& line) override;

private:
    // The blocks that answer one request; the tester acknowledges all but the last.
    struct Answer {
        std::deque<UnitBlock> blocks;
        bool endsLink = false;  // the unit leaves the line after the last block
    };
    struct ValueRequest {
        uint8_t title;
        uint8_t group;
        bool operator==(const ValueRequest&) const = default;
    };

    Answer answer(const UnitBlock& request);
    Answer identification();
    Answer extendedIdentification() const;
    Answer faultCodes() const;
    Answer values(const UnitBlock& request, std::optional<ValueRequest> previous);
    Answer writeCoding(const UnitBlock& request);
    Answer outputTest();
    Answer adaptation(const UnitBlock& request);
    Answer singleReading(const UnitBlock& request) const;

    Kw1281UnitConfig config_;
    std::shared_ptr<RequestLog> log_;
    // Per connection.
    bool extendedPending_ = false;
    size_t nextOutputTest_ = 0;
    std::optional<ValueRequest> lastValueRequest_;
};

}  // namespace hd::sim
