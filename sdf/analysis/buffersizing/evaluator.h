// DistributionEvaluator: evaluates storage distributions of one flattened
// graph by bounded self-timed execution, several at once on worker
// threads. Every worker has its own execution over the shared graph, which
// no one changes while the evaluator lives.
//
// Guarantee: the throughput and the dependency flags of a distribution,
// and the total of states stored, depend only on the distributions given,
// never on the number of workers nor on which worker ran which; so an
// exploration that evaluates a batch and then walks it in order gets the
// same result on every machine.
#ifndef RYVO_SDF_ANALYSIS_BUFFERSIZING_EVALUATOR_H
#define RYVO_SDF_ANALYSIS_BUFFERSIZING_EVALUATOR_H

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "sdf/analysis/throughput/selftimed.h"

namespace SDF
{

class DistributionEvaluator
{
public:
    struct Job
    {
        // In: the size of every channel.
        const std::vector<unsigned int> *sizes;
        // Out: the throughput in iterations of the graph the evaluated one
        // is a part of (see scale), 0 on deadlock.
        double thr;
        // Out: the channels on storage-dependency cycles.
        std::vector<bool> *dependencies;
    };

    // One graph iteration is `scale` iterations of g. At most `workers`
    // threads (at least 1) evaluate at once; the calling thread is one.
    // Threads that cannot be started leave their share to the others.
    DistributionEvaluator(const SelfTimedGraph &g, uint64_t scale, unsigned int workers);
    ~DistributionEvaluator();
    DistributionEvaluator(const DistributionEvaluator &) = delete;
    DistributionEvaluator &operator=(const DistributionEvaluator &) = delete;

    // Evaluates every job and returns when all are done. When some throw,
    // the exception of the first of them in job order is rethrown.
    void evaluate(std::vector<Job> &jobs);

    // Runs task(k) for every k below n, on the worker threads when `spread`
    // (and there are threads), on the calling thread otherwise; returns
    // when all are done. Tasks must not depend on each other's order. When
    // some throw, the exception of the first of them is rethrown.
    void forEach(size_t n, bool spread, const std::function<void(size_t)> &task);

    // States stored over all evaluations so far.
    uint64_t nrStoredStates() const;

private:
    void startThreads();
    void workerLoop(unsigned int worker);
    void runTasks(unsigned int worker);
    // Runs the tasks of `current`; true when the worker threads took part.
    bool runBatch(size_t n, bool spread, const std::function<void(size_t, unsigned int)> &task);

    const SelfTimedGraph &graph;
    const uint64_t scale;
    const unsigned int workers;
    // One per thread that runs, the calling thread's first; never moved
    // while threads run (reserved for every worker).
    std::vector<std::unique_ptr<SelfTimedExecution>> executions;
    std::vector<uint64_t> storedStates;

    // The batch being evaluated; the threads wait for the next batch
    // number and count themselves out in `active`.
    // The threads that started; fewer than workers - 1 when the system
    // refused some.
    std::vector<std::thread> threads;
    bool threadsStarted = false;
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable finished;
    uint64_t batchNo = 0;
    unsigned int active = 0;
    bool stopping = false;
    // The batch: task(k, worker) for every k below nrTasks.
    const std::function<void(size_t, unsigned int)> *current = nullptr;
    size_t nrTasks = 0;
    // Time one evaluation took lately, for the choice to spread a batch.
    double nsPerJob = 0;
    std::atomic<size_t> next{0};
    std::vector<std::exception_ptr> errors;
};

} // namespace SDF

#endif
