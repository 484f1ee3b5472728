// Parallel evaluation of storage distributions (see the header).
#include "sdf/analysis/buffersizing/evaluator.h"

#include <algorithm>
#include <chrono>
#include <new>
#include <numeric>
#include <system_error>

namespace SDF
{

namespace
{
// Batches estimated to take less than this (1 ms) on one thread are not
// spread: on a busy machine waking the threads can cost that much.
constexpr double minParallelNs = 1000000;
} // namespace

DistributionEvaluator::DistributionEvaluator(const SelfTimedGraph &g, uint64_t scale, unsigned int workers)
    : graph(g), scale(scale), workers(std::max(1u, workers)), storedStates(this->workers, 0)
{
    // The executions of the other threads are made when they start.
    executions.reserve(this->workers);
    executions.push_back(std::make_unique<SelfTimedExecution>(g));
}

DistributionEvaluator::~DistributionEvaluator()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
    }
    wake.notify_all();
    for (std::thread &t : threads)
        t.join();
}

uint64_t DistributionEvaluator::nrStoredStates() const
{
    return std::accumulate(storedStates.begin(), storedStates.end(), uint64_t(0));
}

void DistributionEvaluator::startThreads()
{
    // The threads live as long as the evaluator: a search evaluates many
    // small batches, and starting threads for each would cost more than
    // the evaluations of a small graph. A thread that the system refuses
    // to start (no memory for its stack, a limit on threads) leaves the
    // work to those that run: the calling thread alone if need be; so does
    // one whose execution finds no memory.
    for (unsigned int w = 1; w < workers; w++)
    {
        try
        {
            if (executions.size() == w)
                executions.push_back(std::make_unique<SelfTimedExecution>(graph));
            threads.emplace_back([this, w] { workerLoop(w); });
        }
        catch (const std::system_error &)
        {
            break;
        }
        catch (const std::bad_alloc &)
        {
            break;
        }
    }
    threadsStarted = true;
}

void DistributionEvaluator::workerLoop(unsigned int worker)
{
    uint64_t seen = 0;
    for (;;)
    {
        {
            std::unique_lock<std::mutex> lock(mutex);
            wake.wait(lock, [&] { return stopping || batchNo != seen; });
            if (stopping)
                return;
            seen = batchNo;
        }
        runTasks(worker);
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (--active == 0)
                finished.notify_one();
        }
    }
}

void DistributionEvaluator::runTasks(unsigned int worker)
{
    const std::function<void(size_t, unsigned int)> &task = *current;
    for (size_t k = next.fetch_add(1); k < nrTasks; k = next.fetch_add(1))
    {
        try
        {
            task(k, worker);
        }
        catch (...)
        {
            errors[k] = std::current_exception();
        }
    }
}

bool DistributionEvaluator::runBatch(size_t n, bool spread, const std::function<void(size_t, unsigned int)> &task)
{
    current = &task;
    nrTasks = n;
    next = 0;
    errors.assign(n, nullptr);
    spread = spread && workers > 1 && n >= 2;
    if (spread && !threadsStarted)
        startThreads();
    spread = spread && !threads.empty();
    if (!spread)
        runTasks(0);
    else
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            active = static_cast<unsigned int>(threads.size());
            batchNo++;
        }
        wake.notify_all();
        runTasks(0);
        std::unique_lock<std::mutex> lock(mutex);
        finished.wait(lock, [&] { return active == 0; });
    }
    current = nullptr;
    for (const std::exception_ptr &e : errors)
        if (e != nullptr)
            std::rethrow_exception(e);
    return spread;
}

void DistributionEvaluator::forEach(size_t n, bool spread, const std::function<void(size_t)> &task)
{
    runBatch(n, spread, [&task](size_t k, unsigned int) { task(k); });
}

void DistributionEvaluator::evaluate(std::vector<Job> &jobs)
{
    // Waking the threads takes time: a batch that one thread
    // evaluates sooner runs on the calling thread. The estimate only
    // decides where jobs run, never what they give.
    const auto start = std::chrono::steady_clock::now();
    const bool spread = nsPerJob * jobs.size() >= minParallelNs;
    const bool spreadDone = runBatch(jobs.size(), spread, [this, &jobs](size_t k, unsigned int worker) {
        SelfTimedExecution &execution = *executions[worker];
        ThroughputRatio t = execution.runBounded(*jobs[k].sizes, *jobs[k].dependencies);
        t.time *= scale;
        jobs[k].thr = t.value();
        storedStates[worker] += execution.nrStoredStates();
    });
    if (!jobs.empty())
    {
        const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
        const double threadsUsed = spreadDone ? std::min<double>(threads.size() + 1, jobs.size()) : 1;
        nsPerJob = ns * threadsUsed / jobs.size();
    }
}

} // namespace SDF
