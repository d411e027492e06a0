#pragma once
// The diagnostic services of a KWP2000 unit, reached on the K-line
// (session.connectResult 3) or over CAN through TP2.0 (4). Each service is
// written once against the KWP2000 message layout: it sends its request on the
// unit's line, reads the answer from session.kwpAnswers[0] and stores what it
// learned in the session. None posts events; the session thread turns the
// results into events.
//
// Results: 0 positive answer; 1 the unit refused or answered something else;
// 2 the unit closed the channel, 3 it broke off (CAN); -2 the request could not
// be sent; -3 no valid answer. Every result but 0 and 1 means the link is lost.

#include <optional>
#include <string>

#include "link/port/link_port.h"
#include "record/diag_session.h"

namespace hd::kwp2000 {

// Further results of the output-test reading.
constexpr int kOutputTestValues = 0x82;   // values of the running element
constexpr int kOutputTestElement = 0x83;  // the element under test (outputTestElement)
constexpr int kOutputTestsEnded = 0x84;   // no more elements

// Over CAN the first frame of a measuring-block or adaptation reading waits
// this much longer than that of other requests.
constexpr int64_t kCanReadingLeadMs = 50;

// A long coding of more bytes would not fit one request message.
constexpr size_t kMaxLongCodingBytes = 48;
// What the coding screens and the command line say of a long coding (in
// hexadecimal digits) that does not fit; nothing when it fits.
std::optional<std::string> longCodingTooLong(size_t digits);

int startSession(LinkPort& port, DiagSession& session);      // 10 89
int endCommunication(LinkPort& port, DiagSession& session);  // 82
// Tester present on the K-line, the channel test on CAN.
int keepAlive(LinkPort& port, DiagSession& session);
int keepAliveTimes(LinkPort& port, DiagSession& session, int count);

// 1A 9B: part number, version, component, coding, the workshop block and the
// identification bytes; a long-coded unit is then asked for its coding (1A 9A).
int readIdentification(LinkPort& port, DiagSession& session);
// 1A 91: the three texts of the second identification record.
int readIdentification2(LinkPort& port, DiagSession& session);
// 31 B8 00 00: the functions the unit offers (availability flags, OBD flag).
int readFunctionList(LinkPort& port, DiagSession& session);
// 1A with options 86, 9C, 87, 91, 97, 90: 0 when at least one was answered.
int readExtendedIdentification(LinkPort& port, DiagSession& session);

// 18: up to 20 stored faults.
int readFaultCodes(LinkPort& port, DiagSession& session);
// 12 for each stored fault: its environment and measuring values.
int readFaultDetails(LinkPort& port, DiagSession& session);
int clearFaultCodes(LinkPort& port, DiagSession& session);  // 14 FF 00

// 21: the group in blockRequest[1].
int readMeasuringBlock(LinkPort& port, DiagSession& session);
// 21 64: the readiness status byte, decoded.
int readReadiness(LinkPort& port, DiagSession& session);

// 3B 9A with loginCode.
int login(LinkPort& port, DiagSession& session);
// 3B 9A with the new coding (codingInput for a long-coded unit, else
// codingValueInput) and the new workshop block; 1 without a request when a
// long coding is not whole bytes of hexadecimal digits or does not fit.
int writeCoding(LinkPort& port, DiagSession& session);

// Basic settings of the group in blockRequest[1]: start (it becomes the active
// group), reading (state and values), switching on and stopping.
int startBasicSetting(LinkPort& port, DiagSession& session);
int readBasicSetting(LinkPort& port, DiagSession& session);
int switchOnBasicSetting(LinkPort& port, DiagSession& session);
int stopBasicSetting(LinkPort& port, DiagSession& session);

// Output tests, sequential (01 02) or, with hasSelectiveOutputTests, selective
// (01 07, starting the element in outputTestElement).
int startOutputTests(LinkPort& port, DiagSession& session);
int nextOutputTest(LinkPort& port, DiagSession& session);
// kOutputTestValues, kOutputTestElement, kOutputTestsEnded, 1 or a link failure.
int readOutputTest(LinkPort& port, DiagSession& session);
// Sequential: the next element; selective: the routine stops.
int advanceOutputTest(LinkPort& port, DiagSession& session);
int stopOutputTests(LinkPort& port, DiagSession& session);

// Adaptation of adaptationChannel with adaptationNewValue.
int startAdaptation(LinkPort& port, DiagSession& session);
int readAdaptation(LinkPort& port, DiagSession& session);
int selectAdaptationChannel(LinkPort& port, DiagSession& session);
int testAdaptation(LinkPort& port, DiagSession& session);
// Sends the value, then stores it (routine BB): 0 when both were accepted.
int saveAdaptation(LinkPort& port, DiagSession& session);
int stopAdaptation(LinkPort& port, DiagSession& session);

}  // namespace hd::kwp2000
