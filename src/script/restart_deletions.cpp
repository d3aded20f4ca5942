#include "script/restart_deletions.h"

#include <utility>

namespace script {
namespace {

RestartDeletionTaker& Taker() {
    static RestartDeletionTaker taker;
    return taker;
}

}  // namespace

void SetRestartDeletionTaker(RestartDeletionTaker taker) { Taker() = std::move(taker); }

bool TakenBeforeRestart(const std::wstring& path) { return Taker() && Taker()(path); }

}  // namespace script
