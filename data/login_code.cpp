#include "data/login_code.h"

namespace hd {

int32_t sevenDigitLoginNumber(uint32_t code, uint32_t workshopCode, uint32_t importer,
                              std::chrono::year_month_day date) {
    using namespace std::chrono;
    if (!date.ok()) return -1;
    constexpr int64_t kModulus = 10000;
    const sys_days day(date);
    const int64_t days = (day - sys_days(2001y / January / 1)).count();
    const int64_t sum = int64_t{code} + 7 * int64_t{workshopCode} + 31 * int64_t{importer} +
                        97 * days + 1009 * int64_t{weekday(day).iso_encoding()};
    // A date before 2001 makes the sum negative: the remainder is kept positive.
    return static_cast<int32_t>((sum % kModulus + kModulus) % kModulus);
}

}  // namespace hd
