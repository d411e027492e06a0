#pragma once
// The event table: what the dispatcher does for each code the session thread posts.

#include <cstdint>

namespace hd {

class DispatchActions;

using EventHandler = void (*)(DispatchActions&);

// The row of `code`; nullptr for the codes that only release a waiting screen.
EventHandler eventHandler(uint16_t code);

}  // namespace hd
