#pragma once
// What every J1979 answer has in common: the mode byte, the negative answer
// 7F mode reason, and the shape in which the decoders hand back a result or
// say why there is none.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace hd::obd {

// How the answers of a unit are cut into messages: on CAN one message carries
// a whole answer with a count byte where J1979 asks for one; on the K-line
// every message is at most seven bytes and longer answers come in several
// messages with a message counter.
enum class ObdFraming : uint8_t { Can, KLine };

// A decoded answer, or the Polish reason why the bytes do not decode.
template <typename T>
struct Decoded {
    std::optional<T> value;
    std::string error;  // set exactly when value is empty

    explicit operator bool() const { return value.has_value(); }
    static Decoded failure(std::string why) { return {std::nullopt, std::move(why)}; }
};

// A positive answer starts with the mode plus this.
inline constexpr uint8_t kPositiveAnswerOffset = 0x40;
inline constexpr uint8_t kNegativeAnswer = 0x7F;
// The unit needs more time; the link waits these through.
inline constexpr uint8_t kResponsePending = 0x78;

// "tryb 01 (dane bieżące)".
std::string modeName(uint8_t mode);
// "warunki niewłaściwe" for 0x22; the number for a reason J1979 does not list.
std::string negativeReasonText(uint8_t reason);

// Empty when `answer` is a positive answer to `mode` at least `minimumLength`
// bytes long (mode byte included); otherwise what is wrong with it, naming the
// mode: a refusal with its reason, another mode's answer, or too few bytes.
std::string checkAnswer(std::span<const uint8_t> answer, uint8_t mode, size_t minimumLength);

// Two hexadecimal digits, upper case ("0C").
std::string hexByte(uint8_t value);

}  // namespace hd::obd
