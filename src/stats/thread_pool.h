// A small pool of worker threads that run queued tasks in posting order. The statistics
// module owns one with a single worker, so slow library calls never block the window.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace stats {

class IThreadPool {
public:
    // True while the pool is not running.
    virtual bool IsStopped() const = 0;
    virtual ~IThreadPool() = default;
};

class IThreadTask {
public:
    // Remembers the pool that runs the task.
    virtual void SetPool(IThreadPool* pool) = 0;
    // Asked of every running task when its pool stops; a long task should end early.
    virtual void RequestStop() = 0;
    virtual void Run() = 0;
    virtual ~IThreadTask() = default;
};

// A task made of a callable without arguments. Running an empty callable raises
// std::bad_function_call; the worker catches it, so the process goes on.
class EasyTask0 : public IThreadTask {
public:
    EasyTask0(const void* owner, std::function<void()> call)
        : owner_(owner), call_(std::move(call)) {}

    void SetPool(IThreadPool* pool) override { pool_ = pool; }
    void RequestStop() override {}
    void Run() override { call_(); }

    const void* Owner() const { return owner_; }
    IThreadPool* Pool() const { return pool_; }

private:
    const void* owner_;
    IThreadPool* pool_ = nullptr;
    std::function<void()> call_;
};

class ThreadPoolImpl : public IThreadPool {
public:
    explicit ThreadPoolImpl(std::size_t threadCount = 1);
    ~ThreadPoolImpl() override;
    ThreadPoolImpl(const ThreadPoolImpl&) = delete;
    ThreadPoolImpl& operator=(const ThreadPoolImpl&) = delete;

    bool IsStopped() const override { return !running_; }

    // Starts the workers unless they run. Tasks posted before run now, in order.
    void Start();
    // Queues task behind every task posted before it and wakes one worker. A null task is
    // refused (false).
    bool PostTask(std::shared_ptr<IThreadTask> task);
    // Stops the workers: tasks still queued are dropped, running ones are asked to stop
    // and finish first. Returns false, changing nothing, when called from one of this
    // pool's own workers, since a worker cannot wait for itself.
    bool Stop();

private:
    void WorkerLoop();
    std::shared_ptr<IThreadTask> NextTask();
    void RunTask(const std::shared_ptr<IThreadTask>& task);
    bool OnOwnWorker() const;

    std::atomic<bool> running_{false};
    std::size_t threadCount_;
    std::vector<std::thread> threads_;
    // Start and Stop never overlap; taken only outside the two locks below.
    std::mutex controlLock_;

    std::deque<std::shared_ptr<IThreadTask>> queue_;
    std::mutex queueLock_;
    // Idle workers wait on this under queueLock_.
    std::condition_variable wake_;

    std::list<std::shared_ptr<IThreadTask>> runningTasks_;
    std::mutex runningLock_;
};

}  // namespace stats
