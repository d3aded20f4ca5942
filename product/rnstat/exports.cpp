// The library's 20 exports: each records its call in the journal, updates the shared state
// and, for the few that report, sends the message. Win32 calling convention (callee pops).
#include <windows.h>

#include <string>

#include "http_post.h"
#include "journal.h"
#include "report_state.h"
#include "udp_datagram.h"

using rnstat::Endpoint;
using rnstat::JournalLine;
using rnstat::ReportState;
using rnstat::UpdateState;

namespace {

// Turns each exported call into a journal line, and where needed into a change of the shared
// ReportState or a message built from it. The address setters share SetEndpoint, which picks the
// endpoint to replace through a pointer to member and stores a null host as an empty string. Calls
// that send first take a copy of the state, so addresses, ids and version should be set before
// them.
void SetEndpoint(const char* exportName, Endpoint ReportState::*which, const char* host, int port) {
    JournalLine(exportName).Text(host).Int(port).Write();
    UpdateState([&](ReportState& s) { s.*which = Endpoint{host ? host : "", port}; });
}

void JournalOnly(const char* exportName) { JournalLine(exportName).Write(); }

}  // namespace

extern "C" {

// Sets nothing up: the result tells whether both stat_appid and stat_unionid have been called,
// whatever values they gave.
bool WINAPI stat_init() {
    JournalOnly("stat_init");
    ReportState s = rnstat::SnapshotState();
    return s.appIdGiven && s.unionIdGiven;
}

void WINAPI stat_proxy() { JournalOnly("stat_proxy"); }

void WINAPI stat_dispatch_addr(const char* host, int port) {
    SetEndpoint("stat_dispatch_addr", &ReportState::dispatch, host, port);
}
void WINAPI stat_online_addr(const char* host, int port) {
    SetEndpoint("stat_online_addr", &ReportState::online, host, port);
}
void WINAPI stat_action_addr(const char* host, int port) {
    SetEndpoint("stat_action_addr", &ReportState::action, host, port);
}
void WINAPI stat_install_addr(const char* host, int port) {
    SetEndpoint("stat_install_addr", &ReportState::install, host, port);
}
void WINAPI stat_loginout_addr(const char* host, int port) {
    SetEndpoint("stat_loginout_addr", &ReportState::loginout, host, port);
}

void WINAPI stat_unionid(int unionId) {
    JournalLine("stat_unionid").Int(unionId).Write();
    UpdateState([&](ReportState& s) { s.unionId = unionId; s.unionIdGiven = true; });
}

// The separate flag lets an id of 0 count as given.
void WINAPI stat_appid(unsigned char appId) {
    JournalLine("stat_appid").Int(appId).Write();
    UpdateState([&](ReportState& s) { s.appId = appId; s.appIdGiven = true; });
}

void WINAPI stat_level(int level) {
    JournalLine("stat_level").Int(level).Write();
    UpdateState([&](ReportState& s) { s.level = level; });
}

void WINAPI stat_version(const char* version) {
    JournalLine("stat_version").Text(version).Write();
    // A null version is journalled but leaves the earlier one in place.
    if (version) UpdateState([&](ReportState& s) { s.version = version; });
}

void WINAPI stat_version_ex(int major, int minor, int build, int revision) {
    JournalLine("stat_version_ex").Int(major).Int(minor).Int(build).Int(revision).Write();
    std::string text = std::to_string(major) + '.' + std::to_string(minor) + '.' + std::to_string(build) + '.' +
                       std::to_string(revision);
    UpdateState([&](ReportState& s) { s.version = text; });
}

// Leaves only a journal line; no state changes and nothing is sent.
void WINAPI stat_online() { JournalOnly("stat_online"); }
void WINAPI stat_offline() { JournalOnly("stat_offline"); }

void WINAPI stat_action(int actionId) { JournalLine("stat_action").Int(actionId).Write(); }

void WINAPI stat_mutilaction(const int* ids, int count, unsigned char flag) {
    // A negative count is treated as an empty list before the journal and the JSON builder use it.
    if (count < 0) count = 0;
    JournalLine("stat_mutilaction").IntList(ids, count).Int(count).Int(flag).Write();
    ReportState s = rnstat::SnapshotState();
    // Actions are best effort: a lost datagram costs one statistic, never the caller's time.
    rnstat::SendDatagram(s.dispatch, rnstat::ActionsJson(s, ids, count));
}

int WINAPI stat_install(int kind) {
    JournalLine("stat_install").Int(kind).Write();
    ReportState s;
    UpdateState([&](ReportState& state) {
        state.installKind = kind;
        // Copied within the update itself, so the report carries the kind just set rather than one
        // from a later call.
        s = state;
    });
    return rnstat::SendDatagram(s.install, rnstat::InstallReportJson(s)) ? 1 : 0;
}

void WINAPI stat_close(int value) { JournalLine("stat_close").Int(value).Write(); }

void WINAPI stat_app_install() { JournalOnly("stat_app_install"); }

int WINAPI stat_http_post(const char* url, const char* body, int length, bool flag) {
    JournalLine("stat_http_post").Text(url).Bytes(body, length).Int(length).Int(flag ? 1 : 0).Write();
    // The call is already journalled when bad input returns 0. A negative length matters only with
    // a body, since a null body ignores it.
    if (!url || (body && length < 0)) return 0;
    // A null body sends the install report built from the current state; a body with length 0
    // sends an empty payload.
    std::string payload = body ? std::string(body, static_cast<size_t>(length))
                               : rnstat::InstallReportJson(rnstat::SnapshotState());
    return rnstat::PostJson(url, payload) ? 1 : 0;
}

}  // extern "C"
