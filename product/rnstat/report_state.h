// What the callers have told the library so far, and the messages built from it.
#pragma once

#include <functional>
#include <string>

namespace rnstat {

struct Endpoint {
    std::string host;  // empty when never set
    int port = 0;
};

struct ReportState {
    bool appIdGiven = false;
    bool unionIdGiven = false;
    int appId = 0;
    int unionId = 0;
    int level = 0;
    int installKind = 0;
    std::string version = "0.0.0.0";
    Endpoint dispatch;
    Endpoint online;
    Endpoint action;
    Endpoint install;
    Endpoint loginout;
};

// Runs change(state) under the state's lock.
void UpdateState(const std::function<void(ReportState&)>& change);
// A copy taken under the lock, so transports never hold it while they wait on the network.
ReportState SnapshotState();

// {"kind":K,"unionid":U,"appid":A,"level":L,"version":"a.b.c.d"}
std::string InstallReportJson(const ReportState& state);
// {"actions":[ids...],"appid":A,"unionid":U}
std::string ActionsJson(const ReportState& state, const int* ids, int count);

}  // namespace rnstat
