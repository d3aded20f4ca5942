// The installer's usage statistics: loads the product's statistics library from the
// installer's folder, tells it who is reporting, and sends user actions from a worker
// thread so a slow library never holds up the window.
#pragma once

#include <windows.h>

#include <string>

#include "platform/single_t.h"
#include "platform/unique_resource.h"
#include "stats/stat_exports.h"
#include "stats/thread_pool.h"

namespace stats {

class KTStatModule : public ThreadPoolImpl, public platform::CSingleT<KTStatModule> {
public:
    ~KTStatModule() override;

    // productKey: the path under HKCU that holds the channel id "UnionId". dataFileName:
    // a plain file name under the user's data folder that actions are appended to while
    // it exists; empty for none. Returns what the library's "stat_init" says, false when
    // the library or that export is missing.
    bool Init(int productId, const std::wstring& productKey, const std::wstring& dispatchHost,
              const std::wstring& dataFileName);
    // Queues one user action for the worker; always true.
    bool ReportAction(int actionId);
    // Stops the worker (actions still queued are dropped), says goodbye to the library and
    // unloads it.
    void Uninit();

    // The action log file's full path, empty when none is configured.
    std::wstring DataFile() const { return dataFile_; }

private:
    friend class platform::CSingleT<KTStatModule>;
    KTStatModule() = default;

    void SetDataFile(const std::wstring& fileName);
    void SendAction(int actionId);

    StatExports exports_;
    platform::UniqueModule library_;
    int productId_ = 0;
    std::wstring productKey_;
    std::wstring dispatchHost_;
    std::wstring dataFile_;
};

}  // namespace stats
