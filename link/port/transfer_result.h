#pragma once
// Results of one transfer on the interface port. The protocol layers above map
// them to their own codes; nothing in the link throws.

namespace hd::transfer {

constexpr int Ok = 0;
constexpr int CouldNotStart = -1;  // the device refused the transfer
constexpr int Failed = -2;         // completion failed, or the echo of a byte is missing
constexpr int TimedOut = -3;       // the bytes did not come in time
constexpr int WriteTimedOut = -4;  // a write did not finish in time

const char* toText(int result);

}  // namespace hd::transfer
