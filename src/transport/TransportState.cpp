#include "transport/TransportState.h"

const char* TransportStateName(TransportState state)
{
    switch (state) {
    case TransportState::Idle:
        return "Idle";
    case TransportState::Connecting:
        return "Connecting";
    case TransportState::Connected:
        return "Connected";
    case TransportState::Closing:
        return "Closing";
    case TransportState::Closed:
        return "Closed";
    }
    return "Idle";
}
