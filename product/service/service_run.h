// The search service itself, as the service control manager runs it.
#pragma once

namespace service {

// Connects to the SCM and runs the service until it is stopped. false when this process
// was not started by the SCM.
bool RunAsService();

}  // namespace service
