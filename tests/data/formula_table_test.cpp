// Every formula type against values worked out by hand from its row: name,
// arithmetic, format and unit, the signed and guarded variants and the
// boundaries of the text types.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/measured_value.h"

namespace hd {
namespace {

// Builds a record in the state formatMeasuredValue converts. The raw bytes are copied to the front
// of value.raw, and rawLength says how many of them count. std::copy checks no bounds, so raw must
// fit value.raw; the tests here use at most 255 bytes.
MeasuredValue recordOf(uint8_t type, const std::vector<uint8_t>& raw, uint8_t state = 0) {
    MeasuredValue value;
    value.type = type;
    value.state = state;
    std::copy(raw.begin(), raw.end(), value.raw.begin());
    // rawLength is one byte, so 255 is the largest length it can hold.
    value.rawLength = static_cast<uint8_t>(raw.size());
    return value;
}

// One row of the formula table: the type byte and raw bytes that go in, and the three texts
// expected to come out.
struct FormulaCase {
    uint8_t type;
    std::vector<uint8_t> raw;
    const char* name;
    const char* value;
    const char* unit;
};

// gtest finds this PrintTo through argument-dependent lookup and uses it to name a failing
// parameter by its type and raw bytes instead of a byte dump.
void PrintTo(const FormulaCase& c, std::ostream* os) {
    *os << "type " << int(c.type) << " raw";
    for (const uint8_t byte : c.raw)
        *os << ' ' << int(byte);
}

class FormulaTest : public testing::TestWithParam<FormulaCase> {};

// Name, value and unit are compared separately, so a failure shows which of the three texts
// differs.
TEST_P(FormulaTest, GivesTheRowTexts) {
    const FormulaCase& c = GetParam();
    // recordOf leaves state at 0, and with that state the type's formula is applied.
    MeasuredValue value = recordOf(c.type, c.raw);
    formatMeasuredValue(value);
    EXPECT_EQ(value.name, c.name);
    EXPECT_EQ(value.valueText, c.value);
    EXPECT_EQ(value.unit, c.unit);
}

// Table points for 139 and 140: raw byte 2 is the count, T = 0, 10, 20, 40.
const std::vector<uint8_t> kFourPoints = {4, 0, 10, 20, 40};

// The two measured bytes are put in front, so the count lands at raw index 2 and the table points
// start at index 3.
std::vector<uint8_t> withTable(uint8_t a, uint8_t b, std::vector<uint8_t> countAndTable) {
    countAndTable.insert(countAndTable.begin(), {a, b});
    return countAndTable;
}

// Text rows stop at a zero byte and give non-ASCII bytes such as 0xB3 as Polish letters in UTF-8.
// The 107 and 118 rows give hex with a 0x prefix, and an empty record gives just "0x". The 16, 136
// and 161 rows print bits high first; in the second type-16 row, 00110000 is 0x30, the AND of 0xF0
// and 0x3C. The 139, 140, 141 and 147 rows read a count and points after the two bytes and give
// "-" when a needed point was not sent.
INSTANTIATE_TEST_SUITE_P(
    Rows, FormulaTest,
    testing::Values(
        FormulaCase{1, {200, 40}, "Obroty", "1600", "obr/min"},
        FormulaCase{2, {50, 101}, "Obciążenie", "10.1", "%"},
        FormulaCase{3, {100, 45}, "Kąt przepustnicy", "9.0", "stopień"},
        FormulaCase{4, {50, 127}, "Wyprzedzenie zapłonu", "0.0", "ATDC"},
        FormulaCase{4, {100, 126}, "Wyprzedzenie zapłonu", "1.0", "BTDC"},
        FormulaCase{4, {100, 137}, "Wyprzedzenie zapłonu", "10.0", "ATDC"},
        FormulaCase{5, {10, 0}, "Temperatura", "-100.0", "stopień C"},
        FormulaCase{5, {10, 190}, "Temperatura", "90.0", "stopień C"},
        FormulaCase{6, {250, 50}, "Napięcie", "12.50", "V"},
        // 0.045 rounds to the float 0.0450000018 before formatting.
        FormulaCase{6, {1, 45}, "Napięcie", "0.05", "V"},
        FormulaCase{7, {100, 55}, "Prędkość", "55.0", "km/h"},
        FormulaCase{8, {3, 7}, "-", "2.1", "-"},
        FormulaCase{9, {50, 27}, "Kąt skrętu", "-100.0", "stopień"},
        FormulaCase{10, {80, 60}, "Stan silnika", "zimny", "-"},
        FormulaCase{10, {60, 60}, "Stan silnika", "ciepły", "-"},
        FormulaCase{11, {100, 78}, "Współczynnik lambda", "0.500", "-"},
        FormulaCase{12, {100, 123}, "Opór", "12.3", "Ohm"},
        FormulaCase{12, {1, 150}, "Opór", "0.2", "Ohm"},  // float 0.150000006
        FormulaCase{13, {200, 137}, "Odległość", "2.0", "mm"},
        FormulaCase{14, {200, 100}, "Ciśnienie bezwzględne", "100.0", "bar"},
        FormulaCase{15, {5, 111}, "Czas wtrysku", "5.55", "ms"},
        FormulaCase{16, {0xFF, 0x05}, "Status", "00000101", "-"},
        FormulaCase{16, {0xF0, 0x3C}, "Status", "00110000", "-"},
        FormulaCase{17, {'O', 'K'}, "-", "OK", "-"}, FormulaCase{17, {0xB3, 0xB9}, "-", "łą", "-"},
        FormulaCase{17, {0x00, 'K'}, "-", "", "-"},
        FormulaCase{18, {25, 100}, "Ciśnienie bezwzględne", "100.0", "mbar"},
        FormulaCase{19, {100, 45}, "Zawartość baku", "45.0", "litr"},
        FormulaCase{20, {64, 192}, "Lambda", "32.0", "%"},
        FormulaCase{20, {64, 64}, "Lambda", "-32.0", "%"},
        FormulaCase{21, {250, 50}, "Napięcie", "12.500", "V"},
        FormulaCase{22, {100, 25}, "Czas", "2.50", "ms"},
        FormulaCase{23, {128, 100}, "Wypełnienie", "50.0", "%"},
        FormulaCase{24, {200, 10}, "Natężenie", "2.000", "A"},
        FormulaCase{25, {180, 10}, "Przepływ", "15.22", "gram/s"},
        FormulaCase{26, {50, 20}, "Temperatura", "-30", "stopień C"},
        FormulaCase{27, {100, 118}, "Wyprzedzenie zapłonu", "10.0", "ATDC"},
        FormulaCase{27, {100, 128}, "Wyprzedzenie zapłonu", "0.0", "BTDC"},
        FormulaCase{27, {100, 138}, "Wyprzedzenie zapłonu", "10.0", "BTDC"},
        FormulaCase{28, {10, 3}, "-", "-7", "-"},
        FormulaCase{29, {80, 60}, "Numer mapy", "mapa 1", "-"},
        FormulaCase{29, {60, 60}, "Numer mapy", "mapa 2", "-"},
        FormulaCase{30, {12, 25}, "Regulacja spalania stukowego", "25.0", "stopień"},
        FormulaCase{31, {128, 100}, "-", "5.00", "-"}, FormulaCase{32, {0, 0xFE}, "-", "-2", "-"},
        FormulaCase{32, {0, 0x7F}, "-", "127", "-"},
        FormulaCase{33, {200, 50}, "Obciążenie", "25.0", "%"},
        FormulaCase{33, {0, 50}, "Obciążenie", "5000.0", "%"},
        FormulaCase{34, {50, 148}, "Stabilizacja wolnych obrotów", "10.0", "stopień"},
        FormulaCase{35, {1, 125}, "Zużycie paliwa", "1.25", "litr/h"},
        FormulaCase{36, {10, 5}, "Przebieg", "25650", "km"},
        FormulaCase{37, {1, 2}, "-", "258", "-"},
        FormulaCase{38, {250, 228}, "Korekta", "25.00", "stopień"},
        FormulaCase{39, {255, 100}, "Dawka wtrysku", "100.0", "mg/cykl"},
        FormulaCase{40, {20, 50}, "Natężenie prądu", "115.0", "A"},
        FormulaCase{41, {2, 10}, "Ładowanie", "520", "Ah"},
        FormulaCase{42, {20, 50}, "Moc", "115.0", "Kw"},
        FormulaCase{43, {0, 125}, "Napięcie akumulatora", "12.5", "V"},
        FormulaCase{44, {12, 5}, "Zegar", "12:5", "-"},
        FormulaCase{45, {10, 65}, "Zużycie paliwa", "65.0", "litr/100km"},
        FormulaCase{46, {128, 200}, "Korekta", "0.550", "stopień"},
        FormulaCase{47, {2, 100}, "Korekta czasu", "-56.0", "ms"},
        FormulaCase{48, {1, 1}, "-", "256", "-"},
        FormulaCase{49, {40, 33}, "Przepływ powietrza", "33.0", "mg/cykl"},
        FormulaCase{50, {50, 138}, "Ciśnienie", "20", "mbar"},
        FormulaCase{50, {0, 130}, "Ciśnienie", "200", "mbar"},
        FormulaCase{51, {255, 178}, "Dawka wtrysku", "50.00", "mg/cykl"},
        FormulaCase{52, {100, 60}, "Moment", "20.0", "Nm"},
        FormulaCase{53, {0, 138}, "Przepływ", "14.22", "gram/s"},
        FormulaCase{54, {1, 0}, "Licznik", "256", "-"},
        FormulaCase{55, {100, 3}, "Czas", "1.50", "s"},
        FormulaCase{56, {0, 7}, "WSC", "00007", "-"},
        FormulaCase{56, {0xFF, 0xFF}, "WSC", "65535", "-"},
        FormulaCase{57, {0, 1}, "WSC", "65537", "-"},
        FormulaCase{58, {0, 100}, "Wypadanie zapłonów", "102.3", "/s"},
        FormulaCase{59, {0x7F, 0xFF}, "-", "1.0000", "-"},
        FormulaCase{60, {1, 44}, "Czas", "3.00", "s"},
        FormulaCase{61, {4, 130}, "Różnica", "0.500", "-"},
        FormulaCase{61, {0, 100}, "Różnica", "-28.000", "-"},
        FormulaCase{62, {10, 10}, "Czas", "25.6", "s"},
        FormulaCase{63, {'A', 'b', 0xB3}, "Tekst", "Abł", "-"},
        FormulaCase{63, {'A', 0, 'b'}, "Tekst", "A", "-"}, FormulaCase{63, {}, "Tekst", "", "-"},
        FormulaCase{64, {100, 50}, "Opór", "150", "Ohm"},
        FormulaCase{65, {10, 137}, "Odległość", "1.0", "mm"},
        FormulaCase{66, {128, 20}, "Napięcie", "5.00", "V"},
        FormulaCase{67, {2, 0}, "Kąt skrętu", "1280.0", "stopień"},
        FormulaCase{67, {0x81, 4}, "Kąt skrętu", "-1910.0", "stopień"},
        FormulaCase{68, {3, 0xFF}, "Obrót", "138.92", "stopień/s"},
        FormulaCase{68, {0x80, 0}, "Obrót", "-139.05", "stopień/s"},
        FormulaCase{69, {0, 100}, "Ciśnienie", "32.55", "bar"},
        FormulaCase{70, {0, 50}, "Przyspieszenie boczne", "9.60", "m/s2"},
        FormulaCase{71, {10, 20}, "Odległość", "200", "cm"},
        FormulaCase{72, {211, 9}, "Napięcie", "13.19", "V"},
        FormulaCase{72, {0, 240}, "Napięcie", "12.41", "V"},
        FormulaCase{73, {1, 123}, "Opór", "1.23", "Ohm"},
        FormulaCase{74, {10, 36}, "Czas (miesiące)", "36", "-"},
        FormulaCase{75, {0x12, 0x34}, "Kod błędu", "4660", "-"},
        FormulaCase{76, {1, 5}, "Opór", "260", "kOhm"},
        FormulaCase{77, {0, 100}, "Napięcie", "1.47", "V"},
        FormulaCase{78, {0, 0xFF}, "Wypadanie zapłonów", "-1.8", "/s"},
        FormulaCase{79, {9, 42}, "Numer", "42", "-"},
        FormulaCase{80, {1, 0}, "Opór", "2.56", "kOhm"},
        FormulaCase{81, {0xFF, 0}, "Kąt skrętu", "-11.20", "stopień"},
        FormulaCase{82, {1, 100}, "Przyspieszenie boczne", "3.49", "m/s2"},
        FormulaCase{83, {0xFF, 0x9C}, "Ciśnienie", "-1.00", "bar"},
        FormulaCase{84, {0, 10}, "Przyspieszenie", "0.973", "m/s2"},
        FormulaCase{84, {0x80, 246}, "Przyspieszenie", "-0.973", "m/s2"},
        FormulaCase{85, {2, 0}, "Obrót", "1.47", "stopień/s"},
        FormulaCase{86, {10, 15}, "Natężenie", "15.0", "A"},
        FormulaCase{87, {10, 138}, "Obrót", "10.0", "stopień/s"},
        FormulaCase{88, {1, 50}, "Opór", "0.50", "kOhm"},
        FormulaCase{89, {1, 1}, "Czas włączenia", "257", "h"},
        FormulaCase{90, {10, 75}, "Ciężar", "75.0", "kg"},
        FormulaCase{91, {10, 118}, "Kąt skrętu", "-10.0", "stopień"},
        FormulaCase{92, {100, 200}, "Przebieg", "20000", "km"},
        FormulaCase{93, {250, 132}, "Moment", "1.000", "Nm"},
        FormulaCase{94, {10, 148}, "Moment", "20.0", "Nm"},
        FormulaCase{95, {'G', 'u', 't'}, "Tekst", "Gut", "-"},
        FormulaCase{96, {10, 100}, "Ciśnienie", "100.0", "mbar"},
        FormulaCase{97, {30, 20}, "Temperatura", "-50", "stopień C"},
        FormulaCase{98, {10, 15}, "Impulsy", "15", "/km"},
        FormulaCase{99, {0x80, 0}, "-", "-32768", "-"},
        FormulaCase{100, {10, 25}, "Ciśnienie", "25.0", "bar"},
        FormulaCase{101, {250, 4}, "-", "1.000", "l/mm"},
        FormulaCase{102, {10, 12}, "Zawartość", "12.0", "mm"},
        FormulaCase{103, {12, 10}, "Napięcie", "12.50", "V"},
        FormulaCase{104, {5, 138}, "Objętość", "10.0", "ml"},
        FormulaCase{105, {50, 130}, "Odległość", "1.00", "m"},
        FormulaCase{106, {10, 228}, "Prędkość", "100.0", "km/h"},
        FormulaCase{107, {0, 0x0A}, "Wartość", "0x000A", "-"},
        FormulaCase{107, {0, 0xAB}, "Wartość", "0x00AB", "-"},
        FormulaCase{107, {0x0F, 0xFF}, "Wartość", "0x0FFF", "-"},
        FormulaCase{107, {0x12, 0x34}, "Wartość", "0x1234", "-"},
        FormulaCase{110, {0, 0, 0, 0, 0, 1}, "Nr Warsztatu", "0 0 1", "-"},
        FormulaCase{
            110, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, "Nr Warsztatu", "2097151 1023 131071", "-"},
        FormulaCase{111, {1, 2, 3}, "Przebieg", "66051", "km"},
        FormulaCase{112, {250, 132}, "Kąt", "1.000", "stopień"},
        FormulaCase{113, {50, 130}, "-", "1.00", "-"},
        FormulaCase{114, {10, 100}, "Wysokość", "-280", "m"},
        FormulaCase{115, {0xFF, 0xFF}, "Końcówka mocy", "-1", "W"},
        FormulaCase{116, {0x03, 0xE8}, "Obroty", "1000", "obr/min"},
        FormulaCase{117, {100, 84}, "Temperatura", "20.0", "stopień C"},
        FormulaCase{118, {0x01, 0xAB}, "-", "0x01AB", "-"}, FormulaCase{118, {}, "-", "0x", "-"},
        FormulaCase{119, {1, 55}, "-", "0.55", "%"},
        FormulaCase{120, {1, 10}, "Kąt", "14.1", "stopień"},
        FormulaCase{121, {3, 2}, "-", "257.5", "-"}, FormulaCase{122, {100, 129}, "-", "3.56", "-"},
        FormulaCase{124, {10, 12}, "Natężenie", "12.0", "mA"},
        FormulaCase{125, {10, 30}, "Tłumienie", "-20", "dB"},
        FormulaCase{126, {10, 12}, "-", "12.0", "-"},
        FormulaCase{127, {0x7B, 0x8A}, "Data", "15 7 2010", "-"},
        FormulaCase{128, {100, 30}, "Obroty", "3000", "obr/min"},
        FormulaCase{129, {128, 100}, "Obciążenie", "50.0", "%"},
        FormulaCase{130, {128, 100}, "Natężenie", "5.000", "A"},
        FormulaCase{131, {8, 10}, "Wyprzedzenie zapłonu", "10.0", "ATDC"},
        FormulaCase{131, {4, 10}, "Wyprzedzenie zapłonu", "10.0", "BTDC"},
        FormulaCase{132, {10, 9}, "Kąt przepustnicy", "45.0", "stopień"},
        FormulaCase{133, {128, 10}, "Napięcie", "5.00", "V"},
        FormulaCase{134, {10, 12}, "Prędkość", "120", "km/h"},
        FormulaCase{135, {10, 12}, "-", "120.0", "-"},
        FormulaCase{136, {0xFF, 0x05}, "Status", "00000101", "-"},
        FormulaCase{137, {5, 111}, "Czas wtrysku", "5.55", "ms"},
        FormulaCase{138, {250, 5}, "Czujnik stukowy", "1.250", "V"},
        // q = 40 div 16 = 2, r = 8: I = 20 + 20·8/16 = 30.
        FormulaCase{139, withTable(10, 40, kFourPoints), "Obroty", "300", "obr/min"},
        // r = 9: I = 20 + 20·9/16 = 31.25, truncated to 31.
        FormulaCase{139, withTable(10, 41, kFourPoints), "Obroty", "310", "obr/min"},
        // q = 15 needs T[15] and T[16]: beyond the four points sent.
        FormulaCase{139, withTable(10, 255, kFourPoints), "Obroty", "-", "obr/min"},
        FormulaCase{140, withTable(40, 40, kFourPoints), "Temperatura", "-10", "stopień C"},
        FormulaCase{140, {40, 40}, "Temperatura", "-", "stopień C"},
        FormulaCase{141, withTable(0, 0, {7, 'a', 'b', 3, 'c', 0xB3, 'd', 3}), "Tekst", "ab", "-"},
        FormulaCase{141, withTable(0, 1, {7, 'a', 'b', 3, 'c', 0xB3, 'd', 3}), "Tekst", "cłd", "-"},
        FormulaCase{141, withTable(0, 2, {7, 'a', 'b', 3, 'c', 0xB3, 'd', 3}), "Tekst", "", "-"},
        // C = 3 scans only "ab", 3.
        FormulaCase{141, withTable(0, 1, {3, 'a', 'b', 3, 'c', 0xB3, 'd', 3}), "Tekst", "", "-"},
        FormulaCase{142, {'h', 0x9C}, "-", "hś", "-"},
        FormulaCase{143, {100, 138}, "Wyprzedzenie zapłonu", "10.0", "stopień"},
        FormulaCase{144, {1, 123}, "Zużycie paliwa", "1.2", "l/h"},
        FormulaCase{145, {1, 123}, "Zużycie paliwa", "1.2", "l/100km"},
        FormulaCase{146, {100, 128}, "Współczynnik lambda", "1.00", "-"},
        // C = 3: w = 256 div 2 = 128; B = 64: I = 0 + 100·64/128 = 50.
        FormulaCase{147, withTable(10, 64, {3, 0, 100, 200}), "Przechył", "40", "%"},
        // C = 4: w = 85; B = 255: q = 3, r = 0, so only T[3] is needed.
        FormulaCase{147, withTable(0, 255, {4, 0, 10, 20, 30}), "Przechył", "30", "%"},
        // Fewer than two points give no step width.
        FormulaCase{147, withTable(0, 10, {1, 50}), "Przechył", "-", "%"},
        FormulaCase{147, withTable(0, 10, {0}), "Przechył", "-", "%"},
        // C = 3 claims three points, only two were sent.
        FormulaCase{147, withTable(0, 200, {3, 0, 100}), "Przechył", "-", "%"},
        FormulaCase{148, {4, 138}, "Dokładność obrotów", "10.0", "-"},
        FormulaCase{149, {10, 190}, "Temperatura", "90.0", "stopień C"},
        FormulaCase{150, {128, 10}, "Przepływ", "14.93", "g/s"},
        FormulaCase{151, {50, 130}, "Stabilizacja wolnych obrotów", "1.00", "stopień"},
        FormulaCase{152, {40, 100}, "Przepływomierz", "100.00", "mg/cykl"},
        FormulaCase{153, {255, 78}, "Dawka wtrysku", "-50.00", "mg/cykl"},
        FormulaCase{154, {10, 12}, "Kąt", "120", "stopień"},
        FormulaCase{155, {100, 45}, "Kąt", "-45", "stopień"},
        FormulaCase{156, {1, 0}, "Odległość", "256", "cm"},
        FormulaCase{157, {0xFF, 0}, "Odległość", "-256", "cm"},
        FormulaCase{158, {0x27, 0x10}, "Prędkość", "100.00", "km/h"},
        FormulaCase{159, {10, 128}, "Temperatura", "26.6", "stopień C"},
        FormulaCase{161, {0xA5, 0x01}, "Status", "10100101 00000001", "-"},
        FormulaCase{162, {10, 10}, "Kąt", "44.800", "stopień"},
        FormulaCase{163, {7, 30}, "Zegar", "7:30", "h"}, FormulaCase{164, {0, 150}, "-", "50", "%"},
        FormulaCase{164, {0, 100}, "-", "100", "%"}, FormulaCase{164, {0, 200}, "-", "100", "%"},
        FormulaCase{164, {0, 201}, "-", "201", "%"},
        FormulaCase{165, {0x10, 0x80}, "Natężenie", "16", "mA"},
        FormulaCase{165, {0, 0}, "Natężenie", "-32768", "mA"},
        FormulaCase{166, {2, 0}, "Obrót", "1280.0", "stopień/s"},
        FormulaCase{167, {100, 123}, "Opór", "12.3", "mOhm"}));

// The types tested here are 0, the gaps 108, 109, 123 and 160 inside the table, and 168, 200 and
// 255 beyond its last row at 167. Each of them gives "-" as name, value and unit.
TEST(FormulaTable, TypesWithoutARowShowADashThreeTimes) {
    for (const int type : {0, 108, 109, 123, 160, 168, 200, 255}) {
        MeasuredValue value = recordOf(static_cast<uint8_t>(type), {1, 2});
        formatMeasuredValue(value);
        EXPECT_EQ(value.name + value.valueText + value.unit, "---") << type;
    }
}

// Hex for 255 bytes would need 510 digits, but the value text holds "0x" and 256 digits. The other
// 127 bytes are dropped, and nothing marks the cut.
TEST(FormulaTable, AllRawBytesInHexFitTheValueField) {
    MeasuredValue value = recordOf(118, std::vector<uint8_t>(255, 0xAB));
    formatMeasuredValue(value);
    // The first 128 bytes fit: "0x" and 256 digits.
    std::string expected = "0x";
    for (int i = 0; i < 128; ++i)
        expected += "AB";
    EXPECT_EQ(value.valueText, expected);
}

// Each 0xB3 becomes the two-byte UTF-8 letter, so the expected text is 510 bytes. Text types are
// therefore not held to the 258-character limit of the hex case.
TEST(FormulaTable, FullLengthTextIsKept) {
    MeasuredValue value = recordOf(95, std::vector<uint8_t>(255, 0xB3));
    formatMeasuredValue(value);
    std::string expected;
    for (int i = 0; i < 255; ++i)
        expected += "ł";
    EXPECT_EQ(value.valueText, expected);
}

// state picks the path. With 2 the value is 42, the first raw byte, and name and unit are empty.
// With 1 the formula is applied, as state 0 does in the table rows, giving 1600 for type 1 with
// bytes 200 and 40.
TEST(FormulaTable, StateChoosesTheConversion) {
    MeasuredValue bare = recordOf(1, {42, 40}, 2);
    formatMeasuredValue(bare);
    EXPECT_EQ(bare.name, "");
    EXPECT_EQ(bare.valueText, "42");
    EXPECT_EQ(bare.unit, "");

    MeasuredValue prepared = recordOf(1, {200, 40}, 1);
    formatMeasuredValue(prepared);
    EXPECT_EQ(prepared.valueText, "1600");

    // Any other state leaves the texts of the earlier conversion.
    prepared.state = 3;
    prepared.raw[0] = 100;
    formatMeasuredValue(prepared);
    EXPECT_EQ(prepared.name, "Obroty");
    EXPECT_EQ(prepared.valueText, "1600");
}

}  // namespace
}  // namespace hd
