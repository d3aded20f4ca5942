// The statistics thread pool and the process-wide singleton base: posting order, tasks
// posted before the start, stopping with tasks queued and running, stopping from a worker,
// failing tasks, the worker's COM apartment, and concurrent first use of a singleton.
#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>
#include <ole2.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "debug_lines.h"
#include "platform/single_t.h"
#include "stats/thread_pool.h"

namespace {

using stats::EasyTask0;
using stats::IThreadPool;
using stats::IThreadTask;
using stats::ThreadPoolImpl;
using namespace std::chrono_literals;

std::shared_ptr<EasyTask0> Task(std::function<void()> call) {
    return std::make_shared<EasyTask0>(nullptr, std::move(call));
}

// True when everything posted so far has run within the time: with one worker, a task
// posted last runs last.
bool Drain(ThreadPoolImpl& pool, std::chrono::milliseconds within = 10s) {
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> ran = done->get_future();
    pool.PostTask(Task([done] { done->set_value(); }));
    return ran.wait_for(within) == std::future_status::ready;
}

// A task that runs until its pool asks it to stop (or a safety time-out passes).
class StoppableTask : public IThreadTask {
public:
    void SetPool(IThreadPool* pool) override { pool_ = pool; }
    void RequestStop() override {
        std::lock_guard<std::mutex> guard(lock_);
        stopRequested_ = true;
        changed_.notify_all();
    }
    void Run() override {
        started_.set_value();
        std::unique_lock<std::mutex> guard(lock_);
        endedByRequest_ = changed_.wait_for(guard, 10s, [this] { return stopRequested_; });
        finished_ = true;
    }
    std::promise<void> started_;
    IThreadPool* pool_ = nullptr;
    std::atomic<bool> finished_{false};
    bool endedByRequest_ = false;

private:
    std::mutex lock_;
    std::condition_variable changed_;
    bool stopRequested_ = false;
};

// Waits up to within for the count to pass a value, as a task that another one would
// have to signal from inside.
class Counter {
public:
    void Add() {
        std::lock_guard<std::mutex> guard(lock_);
        ++count_;
        changed_.notify_all();
    }
    bool WaitAbove(int value, std::chrono::milliseconds within) {
        std::unique_lock<std::mutex> guard(lock_);
        return changed_.wait_for(guard, within, [&] { return count_ > value; });
    }
    int Get() {
        std::lock_guard<std::mutex> guard(lock_);
        return count_;
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    int count_ = 0;
};

TEST(ThreadPool, RunsTasksOneAtATimeInPostingOrder) {
    ThreadPoolImpl pool;
    pool.Start();
    EXPECT_FALSE(pool.IsStopped());
    std::vector<int> order;  // touched by the single worker only until Drain returns
    Counter entered;
    bool secondEnteredDuringFirst = false;
    for (int i = 0; i < 100; ++i)
        pool.PostTask(Task([&, i] {
            entered.Add();
            // Every later task is queued by now: a second worker would take the next one
            // and say so at once. With one worker the wait runs out.
            if (i == 0) secondEnteredDuringFirst = entered.WaitAbove(1, 500ms);
            order.push_back(i);
        }));
    ASSERT_TRUE(Drain(pool));
    EXPECT_FALSE(secondEnteredDuringFirst);
    ASSERT_EQ(order.size(), 100u);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(order[i], i);
    EXPECT_TRUE(pool.Stop());
    EXPECT_TRUE(pool.IsStopped());
}

TEST(ThreadPool, TasksPostedBeforeStartRunOnceItStarts) {
    ThreadPoolImpl pool;
    EXPECT_TRUE(pool.IsStopped());
    std::vector<int> order;
    Counter ran;
    for (int i = 0; i < 3; ++i) pool.PostTask(Task([&order, &ran, i] {
        order.push_back(i);
        ran.Add();
    }));
    EXPECT_FALSE(ran.WaitAbove(0, 500ms)) << "a task ran before the start";
    EXPECT_TRUE(pool.Stop());  // a pool that is not running keeps its queue
    pool.Start();
    ASSERT_TRUE(Drain(pool));
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
}

TEST(ThreadPool, PostTaskHandsTheTaskItsPoolAndRefusesNull) {
    ThreadPoolImpl pool;
    auto task = Task([] {});
    EXPECT_TRUE(pool.PostTask(task));
    EXPECT_EQ(task->Pool(), static_cast<IThreadPool*>(&pool));
    EXPECT_FALSE(pool.PostTask(nullptr));
}

// Stop asks the running task to stop, waits for it, and drops the tasks still queued.
// Checked for Stop itself and for the destructor, which stops the pool the same way.
TEST(ThreadPool, StopFinishesTheRunningTaskAndDropsThePendingOnes) {
    for (bool byDestructor : {false, true}) {
        SCOPED_TRACE(byDestructor ? "destructor" : "Stop");
        auto running = std::make_shared<StoppableTask>();
        std::atomic<int> pendingRan{0};
        {
            auto pool = std::make_unique<ThreadPoolImpl>();
            pool->Start();
            pool->PostTask(running);
            for (int i = 0; i < 5; ++i) pool->PostTask(Task([&pendingRan] { ++pendingRan; }));
            ASSERT_EQ(running->started_.get_future().wait_for(10s), std::future_status::ready);
            if (byDestructor) {
                pool.reset();
            } else {
                EXPECT_TRUE(pool->Stop());
                EXPECT_TRUE(pool->IsStopped());
                // Started again, the dropped tasks do not come back.
                pool->Start();
                ASSERT_TRUE(Drain(*pool));
            }
        }
        EXPECT_NE(running->pool_, nullptr);
        EXPECT_TRUE(running->finished_);
        EXPECT_TRUE(running->endedByRequest_);
        EXPECT_EQ(pendingRan, 0);
    }
}

// A plain task ignores the stop request: Stop waits for it to end by itself.
TEST(ThreadPool, StopWaitsForARunningTaskThatIgnoresTheRequest) {
    ThreadPoolImpl pool;
    pool.Start();
    std::promise<void> started, release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> finished{false};
    std::atomic<int> pendingRan{0};
    Counter stopReturned;
    bool stopReturnedWhileRunning = false;
    pool.PostTask(Task([&, released] {
        started.set_value();
        released.wait();
        // A Stop that does not wait returns now and says so; one that waits cannot.
        stopReturnedWhileRunning = stopReturned.WaitAbove(0, 500ms);
        finished = true;
    }));
    pool.PostTask(Task([&pendingRan] { ++pendingRan; }));
    started.get_future().wait();
    std::thread stopper([&pool, &stopReturned] {
        pool.Stop();
        stopReturned.Add();
    });
    while (!pool.IsStopped()) std::this_thread::sleep_for(1ms);  // Stop has begun
    release.set_value();
    stopper.join();
    EXPECT_TRUE(finished);
    EXPECT_FALSE(stopReturnedWhileRunning);
    EXPECT_EQ(pendingRan, 0);
}

TEST(ThreadPool, StopFromItsOwnWorkerIsRefusedWithoutDeadlock) {
    testsupport::DebugLines lines;
    ThreadPoolImpl pool;
    pool.Start();
    std::promise<bool> result;
    pool.PostTask(Task([&pool, &result] { result.set_value(pool.Stop()); }));
    std::future<bool> stopped = result.get_future();
    ASSERT_EQ(stopped.wait_for(10s), std::future_status::ready) << "Stop from the worker hung";
    EXPECT_FALSE(stopped.get());
    EXPECT_TRUE(lines.Has(L"ky ThreadPoolImpl::Stop called from its own worker thread: refused\r\n"));
    // The pool still runs, and stops normally from outside.
    EXPECT_FALSE(pool.IsStopped());
    EXPECT_TRUE(Drain(pool));
    EXPECT_TRUE(pool.Stop());
    EXPECT_TRUE(pool.IsStopped());
}

TEST(ThreadPool, AFailingTaskDoesNotEndTheWorker) {
    testsupport::DebugLines lines;
    ThreadPoolImpl pool;
    pool.Start();
    std::atomic<int> ran{0};
    pool.PostTask(std::make_shared<EasyTask0>(&pool, std::function<void()>()));  // empty callable
    pool.PostTask(Task([] { throw 42; }));
    pool.PostTask(Task([&ran] { ++ran; }));
    ASSERT_TRUE(Drain(pool));
    EXPECT_EQ(ran, 1);
    EXPECT_TRUE(lines.Has(L"ky ThreadPoolImpl task failed: bad_function_call\r\n"));
    EXPECT_TRUE(lines.Has(L"ky ThreadPoolImpl task failed\r\n"));
}

TEST(ThreadPool, WorkerRunsInsideItsOwnComAndOleApartment) {
    ThreadPoolImpl pool;
    pool.Start();
    HRESULT com = E_FAIL, ole = E_FAIL;
    DWORD workerId = 0;
    pool.PostTask(Task([&] {
        workerId = GetCurrentThreadId();
        com = CoInitialize(nullptr);  // S_FALSE: already initialised on this thread
        if (SUCCEEDED(com)) CoUninitialize();
        ole = OleInitialize(nullptr);
        if (SUCCEEDED(ole)) OleUninitialize();
    }));
    ASSERT_TRUE(Drain(pool));
    EXPECT_NE(workerId, GetCurrentThreadId());
    EXPECT_EQ(com, S_FALSE);
    EXPECT_EQ(ole, S_FALSE);
}

struct CountedSingleton : platform::CSingleT<CountedSingleton> {
    static Counter constructed;
    static bool secondConstructionDuringFirst;

private:
    friend class platform::CSingleT<CountedSingleton>;
    CountedSingleton() {
        constructed.Add();
        // The other first callers are calling now: without the singleton's lock one of them
        // gets in here and says so at once; with it the wait runs out.
        if (constructed.WaitAbove(1, 500ms)) secondConstructionDuringFirst = true;
    }
};
Counter CountedSingleton::constructed;
bool CountedSingleton::secondConstructionDuringFirst = false;

TEST(SingleT, ConcurrentFirstCallsCreateOneSharedObject) {
    constexpr int kCallers = 8;
    std::atomic<int> ready{0};
    std::vector<std::shared_ptr<CountedSingleton>> seen(kCallers);
    std::vector<std::thread> callers;
    for (int i = 0; i < kCallers; ++i)
        callers.emplace_back([&, i] {
            ++ready;
            while (ready < kCallers) std::this_thread::yield();
            seen[i] = CountedSingleton::Instance();
        });
    for (std::thread& t : callers) t.join();
    EXPECT_EQ(CountedSingleton::constructed.Get(), 1);
    EXPECT_FALSE(CountedSingleton::secondConstructionDuringFirst);
    std::set<CountedSingleton*> distinct;
    for (const auto& p : seen) distinct.insert(p.get());
    ASSERT_EQ(distinct.size(), 1u);
    ASSERT_NE(*distinct.begin(), nullptr);
    EXPECT_EQ(seen[0]->shared_from_this(), seen[0]);
    EXPECT_EQ(CountedSingleton::Instance(), seen[0]);
}

}  // namespace
