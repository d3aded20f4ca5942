#include "script/restart_deletions.h"

#include <utility>

namespace script {
namespace {

DeletionTaker& Taker() {
    static DeletionTaker taker;
    return taker;
}

}  // namespace

void SetDeletionTaker(DeletionTaker taker) { Taker() = std::move(taker); }

bool DeletionTakenOver(const std::wstring& path) { return Taker() && Taker()(path); }

}  // namespace script
