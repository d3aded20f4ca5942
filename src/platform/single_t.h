// A process-wide singleton held through shared pointers: created on first use, exactly once
// even when several threads ask first at the same time, released at normal process exit.
#pragma once

#include <memory>

namespace platform {

// Derive as `class C : public CSingleT<C>` and befriend CSingleT<C> so it can construct C.
template <typename T>
class CSingleT : public std::enable_shared_from_this<T> {
public:
    static std::shared_ptr<T> Instance() {
        // A function-local static: the compiler guards its construction, so concurrent
        // first calls wait for the one that constructs it.
        static const std::shared_ptr<T> instance(new T());
        return instance;
    }

    CSingleT(const CSingleT&) = delete;
    CSingleT& operator=(const CSingleT&) = delete;

protected:
    CSingleT() = default;
    ~CSingleT() = default;
};

}  // namespace platform
