/*
 * Turns the raw bytes of a measured value into its name, value text and unit by the row of its
 * formula type. applyFormula reads bytes A, B and C, derives the signed and 16-bit forms that
 * several rows share, and switches on the type. Each row ends in one of three writers: real rounds
 * a floating-point result to float precision, integer prints an exact whole number, and text sets
 * a ready string. The table and text types read their later bytes through helpers bounded by
 * rawLength. isBitPatternType names the rows whose value text is a string of bits.
 */
#include "data/formula_table.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>

#include "data/windows1250.h"

namespace hd {

namespace {

// Every row ends in this writer, so each call of applyFormula overwrites all three texts of the
// record.
void text(MeasuredValue& v, const char* name, std::string valueText, const char* unit) {
    v.name = name;
    v.valueText = std::move(valueText);
    v.unit = unit;
}

// The decimals go in as the precision of "%.*f", rounding as printf does: 12.34 with one decimal
// gives "12.3". A text longer than the buffer is cut by snprintf.
std::string fixedPoint(double number, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, number);
    return text;
}

// A formula computed in floating point: its result is rounded to a 32-bit
// float before it is written with the given number of decimals.
void real(MeasuredValue& v, const char* name, double number, int decimals, const char* unit) {
    // Example: type 6 with A = 10 and B = 123 gives 0.001·10·123 = 1.23, rounded to float and
    // printed with two decimals as "1.23".
    text(v, name, fixedPoint(static_cast<float>(number), decimals), unit);
}

// A formula computed in integers, written from the exact number ("%.1f" rows
// still show one decimal).
void integer(MeasuredValue& v, const char* name, int64_t number, int decimals, const char* unit) {
    // Example: type 47 with A = 10 and B = 130 gives (130 − 128)·10 = 20, written with one decimal
    // as "20.0".
    text(v, name, fixedPoint(static_cast<double>(number), decimals), unit);
}

// Most significant bit first and always eight digits: 5 gives "00000101"; only the low eight bits
// of `byte` are read.
std::string binary8(int byte) {
    std::string digits;
    for (int bit = 7; bit >= 0; --bit)
        digits += (byte >> bit) & 1 ? '1' : '0';
    return digits;
}

// Formats into a 64-byte buffer, so anything past 63 characters is cut.
std::string printed(const char* format, auto... numbers) {
    char out[64];
    std::snprintf(out, sizeof out, format, numbers...);
    return out;
}

// Bytes taken as Windows-1250 characters; like the unit's own zero-terminated
// text, a zero byte ends it.
std::string characters(const uint8_t* bytes, size_t count) {
    // Each byte is converted on its own, so one input byte can become several output bytes;
    // `count` bounds what is read, not the output length.
    std::string out;
    for (const uint8_t* byte = bytes; byte != bytes + count && *byte != 0; ++byte) {
        appendWindows1250AsUtf8(out, *byte);
    }
    return out;
}

// "0x" and two hexadecimal digits per raw byte, as many bytes as the value
// field holds (128; a longer value is cut at a whole byte).
std::string hexBytes(const MeasuredValue& v) {
    // The "0x" takes two characters of the value field and each byte two more, so the byte count
    // is what remains, halved.
    constexpr size_t kBytesThatFit = (MeasuredValue::kValueTextCapacity - 2) / 2;
    std::string out = "0x";
    for (size_t i = 0; i < std::min<size_t>(v.rawLength, kBytesThatFit); ++i) {
        out += printed("%02X", v.raw[i]);
    }
    return out;
}

// The table bytes (raw byte 3 on, D, E, F ...) that the unit sent, at most
// `declared` of them.
size_t tablePoints(const MeasuredValue& v, size_t declared = 255) {
    // A record of three bytes or fewer has no table and gives 0; with rawLength 10 and `declared`
    // 4 the result is min(7, 4) = 4.
    return std::min<size_t>(v.rawLength > 3 ? v.rawLength - 3 : 0, declared);
}

// I of the types 139, 140 and 147: T[q] + (T[q+1] - T[q])·r/w over the table,
// truncated toward zero; nothing when it needs a point beyond the table.
std::optional<int64_t> interpolate(const MeasuredValue& v, int stepWidth, size_t points) {
    const int b = v.raw[1];
    // q is the table point at or below B and r the distance past it: with step width 16 and B =
    // 40, q = 2 and r = 8, halfway from T[2] to T[3].
    const size_t q = static_cast<size_t>(b / stepWidth);
    const int r = b - static_cast<int>(q) * stepWidth;
    // An exact hit (r = 0) needs only point q; between points it also needs q + 1, so B = 40 over
    // three points gives nothing.
    if (q >= points || (r != 0 && q + 1 >= points)) return std::nullopt;
    const int low = v.raw[3 + q];
    const int high = r != 0 ? v.raw[3 + q + 1] : low;
    // With T[2] = 100 and T[3] = 60 this is 100 + (−40·8)/16 = 80; the cast truncates a fraction
    // toward zero.
    return static_cast<int64_t>(low + static_cast<double>((high - low) * r) / stepWidth);
}

// Type 147: the step width comes from the number of points C; fewer than two
// points give no width, and nothing to show.
std::optional<int64_t> interpolateOverPoints(const MeasuredValue& v) {
    const int declaredPoints = v.raw[2];
    // With C = 5 the step is 256/4 = 64, so B = 200 lands at q = 3, r = 8; a C of 0 or 1 would
    // divide by zero, hence the check.
    if (declaredPoints < 2) return std::nullopt;
    return interpolate(v, 256 / (declaredPoints - 1), tablePoints(v, declaredPoints));
}

void interpolated(MeasuredValue& v, const char* name, std::optional<int64_t> number,
                  const char* unit) {
    // A present result is printed with no decimals; a missing one shows "-" with the row's name
    // and unit.
    if (number) return integer(v, name, *number, 0, unit);
    text(v, name, "-", unit);
}

// Type 141: text number B of the texts (each ended by a byte 3) in the first C
// table bytes; empty when the list holds fewer.
std::string listedText(const MeasuredValue& v) {
    // With C = 7 and table bytes 'a','b',3,'c','d','e',3, B = 0 gives "ab", B = 1 gives "cde" and
    // B = 2 gives the empty text.
    const uint8_t* table = v.raw.data() + 3;
    const uint8_t* end = table + tablePoints(v, v.raw[2]);
    const uint8_t* start = table;
    for (int index = 0;; ++index) {
        // A text whose closing 3 lies beyond the first C bytes counts as missing, even if the
        // record holds more bytes.
        const uint8_t* terminator = std::find(start, end, 3);
        if (terminator == end) return "";
        if (index == v.raw[1]) return characters(start, static_cast<size_t>(terminator - start));
        start = terminator + 1;
    }
}

// Type 110: a 48-bit number from raw bytes 0 to 5, most significant first,
// split into three fields.
std::string workshopNumbers(const MeasuredValue& v) {
    // The 48 bits are split into the top 21, the next 10 and the low 17, printed apart with
    // blanks.
    uint64_t n = 0;
    for (size_t i = 0; i < 6; ++i)
        n = n << 8 | v.raw[i];
    return printed("%u %d %u", static_cast<unsigned>(n >> 27), static_cast<int>((n >> 17) & 1023),
                   static_cast<unsigned>(n & 131071));
}

}  // namespace

void applyFormula(MeasuredValue& v) {
    const int a = v.raw[0];
    const int b = v.raw[1];
    const int c = v.raw[2];
    // One byte read in two's complement: 200 becomes −56.
    const int sa = a >= 128 ? a - 256 : a;  // s(A)
    const int sb = b >= 128 ? b - 256 : b;  // s(B)
    // ab is A·256 + B, from 0 to 65535; s16 reads the same bits as signed, so A = 0xFF, B = 0xFE
    // gives 65534 and −2.
    const int ab = 256 * a + b;
    const int s16 = a >= 128 ? ab - 65536 : ab;
    // A 10-bit count from A's low two bits and all of B, lowered by 1024 when A's top bit is set:
    // A = 0x81, B = 0x10 gives 256 + 16 − 1024 = −752.
    const int n = 256 * (a & 3) + b - (a >= 128 ? 1024 : 0);                  // types 68 to 70
    // The same layout in steps of 2.5: A = 0x02, B = 4 gives 10 + 1280 = 1290, and A's top bit
    // subtracts 2560.
    const double steering = 2.5 * b + 640 * (a & 3) - (a >= 128 ? 2560 : 0);  // types 67, 166

    // One row per type: name, value, decimals of the format, unit.
    // clang-format off
    switch (v.type) {
        case 1: return real(v, "Obroty", 0.2 * a * b, 0, "obr/min");
        case 2: return real(v, "Obciążenie", 0.002 * a * b, 1, "%");
        case 3: return real(v, "Kąt przepustnicy", 0.002 * a * b, 1, "stopień");
        case 4:
            // B below 127 counts before top dead centre and 127 or more after, so B = 127 gives
            // "0.0" ATDC.
            if (b < 127) return real(v, "Wyprzedzenie zapłonu", 0.01 * a * (127 - b), 1, "BTDC");
            return real(v, "Wyprzedzenie zapłonu", 0.01 * a * (b - 127), 1, "ATDC");
        case 5: return real(v, "Temperatura", 0.1 * a * (b - 100), 1, "stopień C");
        case 6: return real(v, "Napięcie", 0.001 * a * b, 2, "V");
        case 7: return real(v, "Prędkość", 0.01 * a * b, 1, "km/h");
        case 8: return real(v, "-", 0.1 * a * b, 1, "-");
        case 9: return real(v, "Kąt skrętu", 0.02 * a * (b - 127), 1, "stopień");
        // Only the order of A and B is compared; the bytes give no number.
        case 10: return text(v, "Stan silnika", b < a ? "zimny" : "ciepły", "-");
        // Centred on 1: A = 100, B = 138 gives 1 + 0.0001·100·10 = 1.1, written "1.100".
        case 11: return real(v, "Współczynnik lambda", 1 + 0.0001 * a * (b - 128), 3, "-");
        case 12: return real(v, "Opór", 0.001 * a * b, 1, "Ohm");
        case 13: return real(v, "Odległość", 0.001 * a * (b - 127), 1, "mm");
        case 14: return real(v, "Ciśnienie bezwzględne", 0.005 * a * b, 1, "bar");
        case 15: return real(v, "Czas wtrysku", 0.01 * a * b, 2, "ms");
        case 16:
        // Only bits set in both bytes show: A = 0xF0, B = 0x3C gives "00110000".
        case 136: return text(v, "Status", binary8(a & b), "-");
        case 17:
        // The first two raw bytes as characters; a zero A gives the empty text.
        case 142: return text(v, "-", characters(v.raw.data(), 2), "-");
        case 18: return real(v, "Ciśnienie bezwzględne", 0.04 * a * b, 1, "mbar");
        case 19: return real(v, "Zawartość baku", 0.01 * a * b, 1, "litr");
        case 20: return real(v, "Lambda", a * (b - 128) / 128.0, 1, "%");
        case 21: return real(v, "Napięcie", 0.001 * a * b, 3, "V");
        case 22: return real(v, "Czas", 0.001 * a * b, 2, "ms");
        case 23: return real(v, "Wypełnienie", a * b / 256.0, 1, "%");
        case 24: return real(v, "Natężenie", 0.001 * a * b, 3, "A");
        case 25: return real(v, "Przepływ", a / 180.0 + 1.4222 * b, 2, "gram/s");
        case 26: return integer(v, "Temperatura", b - a, 0, "stopień C");
        case 27:
            // Unlike type 4, the centre is 128 and the sides are swapped: B below 128 is after top
            // dead centre.
            if (b < 128) return real(v, "Wyprzedzenie zapłonu", 0.01 * a * (128 - b), 1, "ATDC");
            return real(v, "Wyprzedzenie zapłonu", 0.01 * a * (b - 128), 1, "BTDC");
        case 28: return integer(v, "-", b - a, 0, "-");
        case 29: return text(v, "Numer mapy", b < a ? "mapa 1" : "mapa 2", "-");
        case 30: return real(v, "Regulacja spalania stukowego", a * b / 12.0, 1, "stopień");
        case 31: return real(v, "-", a * b / 2560.0, 2, "-");
        case 32: return integer(v, "-", sb, 0, "-");
        // A zero A is not used as a divisor; the value becomes 100·B instead.
        case 33: return real(v, "Obciążenie", a == 0 ? 100.0 * b : 100.0 * b / a, 1, "%");
        case 34: return real(v, "Stabilizacja wolnych obrotów", 0.01 * a * (b - 128), 1, "stopień");
        case 35: return real(v, "Zużycie paliwa", 0.01 * a * b, 2, "litr/h");
        case 36: return integer(v, "Przebieg", 2560 * a + 10 * b, 0, "km");
        case 37: return integer(v, "-", ab, 0, "-");
        case 38: return real(v, "Korekta", 0.001 * a * (b - 128), 2, "stopień");
        case 39: return real(v, "Dawka wtrysku", a * b / 255.0, 1, "mg/cykl");
        case 40: return real(v, "Natężenie prądu", 25.5 * a + 0.1 * b - 400, 1, "A");
        case 41: return integer(v, "Ładowanie", 255 * a + b, 0, "Ah");
        case 42: return real(v, "Moc", 25.5 * a + 0.1 * b - 400, 1, "Kw");
        case 43: return real(v, "Napięcie akumulatora", 25.5 * a + 0.1 * b, 1, "V");
        // Hours and minutes without padding: A = 9, B = 5 gives "9:5".
        case 44: return text(v, "Zegar", printed("%d:%d", a, b), "-");
        case 45: return real(v, "Zużycie paliwa", 0.1 * a * b, 1, "litr/100km");
        case 46: return real(v, "Korekta", 0.00275 * b + 0.704 * (a - 128), 3, "stopień");
        case 47: return integer(v, "Korekta czasu", (b - 128) * a, 1, "ms");
        case 48: return integer(v, "-", 255 * a + b, 0, "-");
        case 49: return real(v, "Przepływ powietrza", a * b / 40.0, 1, "mg/cykl");
        case 50:
            // As in type 33, a zero A is not divided by; B − 128 is scaled by 100 instead.
            return real(v, "Ciśnienie", a == 0 ? 100.0 * (b - 128) : (b - 128) / (0.01 * a), 0,
                        "mbar");
        case 51: return real(v, "Dawka wtrysku", a * (b - 128) / 255.0, 2, "mg/cykl");
        case 52: return real(v, "Moment", 0.02 * a * b - a, 1, "Nm");
        case 53: return real(v, "Przepływ", 1.4222 * (b - 128) + 0.0056 * a, 2, "gram/s");
        case 54: return integer(v, "Licznik", ab, 0, "-");
        case 55: return real(v, "Czas", a * b / 200.0, 2, "s");
        // Zero-padded to five digits: A = 1, B = 35 gives ab = 291 and "00291".
        case 56: return text(v, "WSC", printed("%05d", ab), "-");
        // Always 65536 above ab, so the result runs from 65536 to 131071.
        case 57: return integer(v, "WSC", ab + 65536, 0, "-");
        case 58: return real(v, "Wypadanie zapłonów", 1.0233 * b, 1, "/s");
        case 59: return real(v, "-", ab / 32767.0, 4, "-");
        case 60: return real(v, "Czas", 0.01 * ab, 2, "s");
        case 61: return real(v, "Różnica", a == 0 ? b - 128.0 : (b - 128.0) / a, 3, "-");
        case 62: return real(v, "Czas", 0.256 * a * b, 1, "s");
        case 63:
        // The whole raw field, up to rawLength or the first zero byte.
        case 95: return text(v, "Tekst", characters(v.raw.data(), v.rawLength), "-");
        case 64: return integer(v, "Opór", a + b, 0, "Ohm");
        case 65: return real(v, "Odległość", 0.01 * a * (b - 127), 1, "mm");
        case 66: return real(v, "Napięcie", a * b / 512.0, 2, "V");
        case 67: return real(v, "Kąt skrętu", steering, 1, "stopień");
        case 68: return real(v, "Obrót", n / 7.364, 2, "stopień/s");
        case 69: return real(v, "Ciśnienie", 0.3255 * n, 2, "bar");
        case 70: return real(v, "Przyspieszenie boczne", 0.192 * n, 2, "m/s2");
        case 71: return integer(v, "Odległość", a * b, 0, "cm");
        case 72: return real(v, "Napięcie", ((211 - a) * b + 255 * a) / 4080.0, 2, "V");
        case 73: return real(v, "Opór", 0.01 * a * b, 2, "Ohm");
        case 74: return real(v, "Czas (miesiące)", 0.1 * a * b, 0, "-");
        case 75: return integer(v, "Kod błędu", ab, 0, "-");
        case 76: return integer(v, "Opór", 255 * a + b, 0, "kOhm");
        case 77: return real(v, "Napięcie", 0.0147 * b + 0.06275 * a, 2, "V");
        case 78: return real(v, "Wypadanie zapłonów", 1.819 * sb, 1, "/s");
        case 79: return integer(v, "Numer", b, 0, "-");
        case 80: return real(v, "Opór", 0.01 * ab, 2, "kOhm");
        case 81: return real(v, "Kąt skrętu", 0.04375 * b + 11.2 * sa, 2, "stopień");
        case 82: return real(v, "Przyspieszenie boczne", 0.0098 * b + 2.5114 * sa, 2, "m/s2");
        case 83: return real(v, "Ciśnienie", 0.01 * s16, 2, "bar");
        case 84:
            // B is read as signed only when A's top bit is set; A itself only chooses the sign.
            return real(v, "Przyspieszenie", a < 128 ? 0.0973 * b : 0.0973 * (b - 256), 3, "m/s2");
        case 85: return real(v, "Obrót", 0.00285 * b + 0.73346 * sa, 2, "stopień/s");
        case 86: return real(v, "Natężenie", 0.1 * a * b, 1, "A");
        case 87: return real(v, "Obrót", 0.1 * a * (b - 128), 1, "stopień/s");
        case 88: return real(v, "Opór", 0.01 * a * b, 2, "kOhm");
        case 89: return integer(v, "Czas włączenia", ab, 0, "h");
        case 90: return real(v, "Ciężar", 0.1 * a * b, 1, "kg");
        case 91: return real(v, "Kąt skrętu", 0.1 * a * (b - 128), 1, "stopień");
        case 92: return integer(v, "Przebieg", a * b, 0, "km");
        case 93: return real(v, "Moment", 0.001 * a * (b - 128), 3, "Nm");
        case 94: return real(v, "Moment", 0.1 * a * (b - 128), 1, "Nm");
        case 96: return real(v, "Ciśnienie", 0.1 * a * b, 1, "mbar");
        case 97: return integer(v, "Temperatura", 5 * (b - a), 0, "stopień C");
        case 98: return real(v, "Impulsy", 0.1 * a * b, 0, "/km");
        case 99: return integer(v, "-", s16, 0, "-");
        case 100: return real(v, "Ciśnienie", 0.1 * a * b, 1, "bar");
        case 101: return real(v, "-", 0.001 * a * b, 3, "l/mm");
        case 102: return real(v, "Zawartość", 0.1 * a * b, 1, "mm");
        case 103: return real(v, "Napięcie", a + 0.05 * b, 2, "V");
        case 104: return real(v, "Objętość", 0.2 * a * (b - 128), 1, "ml");
        case 105: return real(v, "Odległość", 0.01 * a * (b - 128), 2, "m");
        case 106: return real(v, "Prędkość", 0.1 * a * (b - 128), 1, "km/h");
        // Four hex digits: A = 1, B = 2 gives "0x0102".
        case 107: return text(v, "Wartość", printed("0x%04X", ab), "-");
        case 110: return text(v, "Nr Warsztatu", workshopNumbers(v), "-");
        // A 24-bit count over A, B and C: A = 1, B = 0, C = 5 gives 65541 km.
        case 111: return integer(v, "Przebieg", 65536 * a + 256 * b + c, 0, "km");
        case 112: return real(v, "Kąt", 0.001 * a * (b - 128), 3, "stopień");
        case 113: return real(v, "-", 0.01 * a * (b - 128), 2, "-");
        case 114: return integer(v, "Wysokość", a * (b - 128), 0, "m");
        case 115: return integer(v, "Końcówka mocy", s16, 0, "W");
        case 116: return integer(v, "Obroty", s16, 0, "obr/min");
        case 117: return real(v, "Temperatura", 0.01 * a * (b - 64), 1, "stopień C");
        case 118: return text(v, "-", hexBytes(v), "-");
        case 119: return real(v, "-", 0.01 * a * b, 2, "%");
        case 120: return real(v, "Kąt", 1.411765 * a * b, 1, "stopień");
        case 121: return real(v, "-", 128 * b + 0.5 * a, 1, "-");
        case 122: return real(v, "-", 2.56 * (b - 128) + 0.01 * a, 2, "-");
        case 124: return real(v, "Natężenie", 0.1 * a * b, 1, "mA");
        case 125: return integer(v, "Tłumienie", a - b, 0, "dB");
        case 126: return real(v, "-", 0.1 * a * b, 1, "-");
        case 127: {
            // Day in A's top five bits, month from A's low three bits and B's top bit, and the
            // year from B's low seven bits counted from 2000.
            const int day = a >> 3, month = 2 * (a & 7) + (b >> 7), year = 2000 + (b & 127);
            return text(v, "Data", printed("%d %d %d", day, month, year), "-");
        }
        case 128: return integer(v, "Obroty", a * b, 0, "obr/min");
        case 129: return real(v, "Obciążenie", a * b / 256.0, 1, "%");
        case 130: return real(v, "Natężenie", a * b / 2560.0, 3, "A");
        case 131: {
            // A positive advance is shown before top dead centre; zero or less is shown by its
            // size after it.
            const double advance = 30 - 0.5 * a * b;
            if (advance > 0) return real(v, "Wyprzedzenie zapłonu", advance, 1, "BTDC");
            return real(v, "Wyprzedzenie zapłonu", -advance, 1, "ATDC");
        }
        case 132: return real(v, "Kąt przepustnicy", 0.5 * a * b, 1, "stopień");
        case 133: return real(v, "Napięcie", a * b / 256.0, 2, "V");
        case 134: return integer(v, "Prędkość", a * b, 0, "km/h");
        case 135: return integer(v, "-", a * b, 1, "-");
        case 137: return real(v, "Czas wtrysku", 0.01 * a * b, 2, "ms");
        case 138: return real(v, "Czujnik stukowy", 0.001 * a * b, 3, "V");
        case 139: {
            const auto i = interpolate(v, 16, tablePoints(v));
            return interpolated(v, "Obroty", i ? std::optional(a * *i) : std::nullopt, "obr/min");
        }
        case 140: {
            const auto i = interpolate(v, 16, tablePoints(v));
            return interpolated(v, "Temperatura", i ? std::optional(*i - a) : std::nullopt,
                                "stopień C");
        }
        case 141: return text(v, "Tekst", listedText(v), "-");
        case 143: return real(v, "Wyprzedzenie zapłonu", 0.01 * a * (b - 128), 1, "stopień");
        case 144: return real(v, "Zużycie paliwa", 0.01 * a * b, 1, "l/h");
        case 145: return real(v, "Zużycie paliwa", 0.01 * a * b, 1, "l/100km");
        case 146: return real(v, "Współczynnik lambda", 1 + 0.0001 * a * b - 0.0128 * a, 2, "-");
        case 147: {
            const auto i = interpolateOverPoints(v);
            // The step width comes from C through interpolateOverPoints, and A is subtracted as in
            // type 140.
            return interpolated(v, "Przechył", i ? std::optional(*i - a) : std::nullopt, "%");
        }
        case 148: return real(v, "Dokładność obrotów", 0.25 * a * (b - 128), 1, "-");
        case 149: return real(v, "Temperatura", 0.1 * a * (b - 100), 1, "stopień C");
        case 150: return real(v, "Przepływ", 1.4222 * (b + a / 256.0), 2, "g/s");
        case 151:
            return real(v, "Stabilizacja wolnych obrotów", 0.01 * a * (b - 128), 2, "stopień");
        case 152: return real(v, "Przepływomierz", 0.025 * a * b, 2, "mg/cykl");
        case 153: return real(v, "Dawka wtrysku", a * (b - 128) / 255.0, 2, "mg/cykl");
        case 154: return integer(v, "Kąt", a * b, 0, "stopień");
        case 155: return real(v, "Kąt", 0.01 * a * b - 90, 0, "stopień");
        case 156: return integer(v, "Odległość", ab, 0, "cm");
        case 157: return integer(v, "Odległość", s16, 0, "cm");
        case 158: return real(v, "Prędkość", 0.01 * ab, 2, "km/h");
        case 159: return real(v, "Temperatura", 25.6 * (b - 127) + 0.1 * a, 1, "stopień C");
        // Both bytes in full, A first, separated by one blank.
        case 161: return text(v, "Status", binary8(a) + " " + binary8(b), "-");
        case 162: return real(v, "Kąt", 0.448 * a * b, 3, "stopień");
        case 163: return text(v, "Zegar", printed("%d:%d", a, b), "h");
        // B from 101 to 200 is lowered by 100, so 150 and 50 both give 50.
        case 164: return integer(v, "-", b <= 100 || b > 200 ? b : b - 100, 0, "%");
        // Here B is the high byte and 32768 is subtracted: A = 0, B = 0x80 gives 0.
        case 165: return integer(v, "Natężenie", 256 * b + a - 32768, 0, "mA");
        case 166: return real(v, "Obrót", steering, 1, "stopień/s");
        case 167: return real(v, "Opór", 0.001 * a * b, 1, "mOhm");
        // Types without a row, among them 108, 109, 123 and 160, show "-" as name, value and unit.
        default: return text(v, "-", "-", "-");
    }
    // clang-format on
}

bool isBitPatternType(uint8_t type) {
    // These are the types whose rows call binary8: 16 and 136 share a row, and 161 prints both
    // bytes.
    return type == 16 || type == 136 || type == 161;
}

}  // namespace hd
