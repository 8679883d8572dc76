#pragma once
// The states of a connection, as the session and its views see them.

#include <cstdint>

enum class TransportState : int32_t { Idle = 0, Connecting = 1, Connected = 2, Closing = 4, Closed = 5 };

// "Idle", "Connecting", "Connected", "Closing" or "Closed".
const char* TransportStateName(TransportState state);
