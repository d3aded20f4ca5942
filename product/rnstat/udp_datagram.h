// Sends one UDP datagram.
#pragma once

#include <string>

#include "report_state.h"

namespace rnstat {

// Sends payload to the endpoint (a host name or a numeric address); true when the whole
// datagram was handed to the network.
bool SendDatagram(const Endpoint& to, const std::string& payload);

}  // namespace rnstat
