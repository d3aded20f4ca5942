// The statistics thread pool: a FIFO queue under one lock, the running tasks under another,
// and workers that live inside a COM/OLE apartment of their own.
#include "stats/thread_pool.h"

#include <exception>
#include <utility>

#include "platform/com_support.h"
#include "platform/debug_output.h"

namespace stats {
namespace {

// The pool whose worker this thread is, so Stop can refuse to join the calling thread.
thread_local const ThreadPoolImpl* tCurrentPool = nullptr;

// Tasks may use COM and OLE (shell and drag-and-drop objects); each worker is one
// apartment for its whole life. Only successful initialisations are balanced, OLE's
// before COM's (the members' reverse order).
struct WorkerApartment {
    platform::ScopedCoInitialize com;
    platform::ScopedOleInitialize ole;
};

}  // namespace

ThreadPoolImpl::ThreadPoolImpl(std::size_t threadCount) : threadCount_(threadCount ? threadCount : 1) {}

ThreadPoolImpl::~ThreadPoolImpl() { Stop(); }

void ThreadPoolImpl::Start() {
    // A worker asking to start its own running pool has nothing to do, and must not wait
    // for a Stop that is joining it.
    if (OnOwnWorker()) return;
    std::lock_guard<std::mutex> control(controlLock_);
    {
        std::lock_guard<std::mutex> guard(queueLock_);
        if (running_) return;
        running_ = true;
    }
    for (std::size_t i = 0; i < threadCount_; ++i) threads_.emplace_back(&ThreadPoolImpl::WorkerLoop, this);
}

bool ThreadPoolImpl::PostTask(std::shared_ptr<IThreadTask> task) {
    if (!task) {
        platform::DebugLine(L"ThreadPoolImpl::PostTask: no task\r\n");
        return false;
    }
    task->SetPool(this);
    {
        std::lock_guard<std::mutex> guard(queueLock_);
        queue_.push_back(std::move(task));
    }
    wake_.notify_one();
    return true;
}

bool ThreadPoolImpl::Stop() {
    if (OnOwnWorker()) {
        platform::DebugLine(L"ThreadPoolImpl::Stop called from its own worker thread: refused\r\n");
        return false;
    }
    std::lock_guard<std::mutex> control(controlLock_);
    {
        // Cleared under the queue lock so a worker between its check and its wait cannot
        // miss the wake-up below.
        std::lock_guard<std::mutex> guard(queueLock_);
        if (!running_) return true;
        running_ = false;
    }
    wake_.notify_all();
    {
        std::lock_guard<std::mutex> guard(runningLock_);
        for (const std::shared_ptr<IThreadTask>& task : runningTasks_) task->RequestStop();
    }
    for (std::thread& thread : threads_) thread.join();
    threads_.clear();
    std::deque<std::shared_ptr<IThreadTask>> dropped;
    {
        std::lock_guard<std::mutex> guard(queueLock_);
        dropped.swap(queue_);
    }
    // The dropped tasks are released here, outside the lock, in case one owns something
    // whose release posts again.
    return true;
}

bool ThreadPoolImpl::OnOwnWorker() const { return tCurrentPool == this; }

std::shared_ptr<IThreadTask> ThreadPoolImpl::NextTask() {
    std::unique_lock<std::mutex> guard(queueLock_);
    wake_.wait(guard, [this] { return !running_ || !queue_.empty(); });
    if (!running_) return nullptr;
    std::shared_ptr<IThreadTask> task = std::move(queue_.front());
    queue_.pop_front();
    return task;
}

void ThreadPoolImpl::RunTask(const std::shared_ptr<IThreadTask>& task) {
    std::list<std::shared_ptr<IThreadTask>>::iterator entry;
    {
        std::lock_guard<std::mutex> guard(runningLock_);
        entry = runningTasks_.insert(runningTasks_.end(), task);
    }
    // A failing task must not end the worker (an exception leaving a thread function ends
    // the process) nor the tasks queued behind it.
    try {
        task->Run();
    } catch (const std::exception& error) {
        platform::DebugLine(L"ThreadPoolImpl task failed: %hs\r\n", error.what());
    } catch (...) {
        platform::DebugLine(L"ThreadPoolImpl task failed\r\n");
    }
    std::lock_guard<std::mutex> guard(runningLock_);
    runningTasks_.erase(entry);
}

void ThreadPoolImpl::WorkerLoop() {
    tCurrentPool = this;
    WorkerApartment apartment;
    while (std::shared_ptr<IThreadTask> task = NextTask()) RunTask(task);
    tCurrentPool = nullptr;
}

}  // namespace stats
