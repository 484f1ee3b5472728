// Parallel evaluation of storage distributions: a batch evaluated on
// several threads gives each distribution the throughput and flags that
// one thread gives, in job order, batch after batch, also when the system
// refuses to start the threads; and an error in a job reaches the caller
// after the other jobs have been evaluated.
#include <gtest/gtest.h>

#include <pthread.h>

#include <vector>

#include "sdf/analysis/buffersizing/evaluator.h"
#include "tests/sdf/analysis/sdf_oracle.h"

using namespace SDF;

namespace
{
// A ring of 24 actors that each fire one at a time, with 12 tokens: each
// evaluation takes long enough that a large batch is spread over threads.
std::unique_ptr<TimedSDFgraph> ring()
{
    return testsdf::buildGraph(testsdf::ringWithSelfLoops(24));
}

struct Outcome
{
    std::vector<double> thr;
    std::vector<std::vector<bool>> flags;
    uint64_t states;
};

Outcome evaluateAll(DistributionEvaluator &evaluator, const std::vector<std::vector<unsigned int>> &sizes)
{
    Outcome o;
    o.flags.resize(sizes.size());
    std::vector<DistributionEvaluator::Job> jobs;
    for (size_t k = 0; k < sizes.size(); k++)
        jobs.push_back(DistributionEvaluator::Job{&sizes[k], -1, &o.flags[k]});
    evaluator.evaluate(jobs);
    for (const DistributionEvaluator::Job &job : jobs)
        o.thr.push_back(job.thr);
    o.states = evaluator.nrStoredStates();
    return o;
}
} // namespace

TEST(DistributionEvaluator, ThreadsGiveWhatOneThreadGives)
{
    std::unique_ptr<TimedSDFgraph> g = ring();
    const SelfTimedGraph flat = flattenGraph(g.get());
    // Ring channels of size 1 or 2 (by the bits of k), self-loops of 2.
    // Scale 3 (the ring as a part of a graph whose iteration is three of
    // its own) divides every throughput alike.
    std::vector<std::vector<unsigned int>> sizes;
    for (unsigned int k = 0; k < 300; k++)
    {
        std::vector<unsigned int> sp;
        for (unsigned int c = 0; c < 24; c++)
            sp.push_back(c == 23 ? 12 + (k >> c % 9 & 1) : 1 + ((k * 7919u) >> c % 11 & 1));
        sp.insert(sp.end(), 24, 2);
        sizes.push_back(sp);
    }

    DistributionEvaluator serial(flat, 3, 1);
    const Outcome expected = evaluateAll(serial, sizes);
    DistributionEvaluator parallel(flat, 3, 4);
    // The first batch runs where the estimate says; the later ones know
    // what an evaluation costs and spread.
    for (int round = 1; round <= 3; round++)
    {
        SCOPED_TRACE(round);
        const Outcome found = evaluateAll(parallel, sizes);
        EXPECT_EQ(found.thr, expected.thr);
        EXPECT_EQ(found.flags, expected.flags);
        EXPECT_EQ(found.states, expected.states * round);
    }
    for (size_t k = 0; k < sizes.size(); k++)
        ASSERT_GT(expected.thr[k], 0) << k;
}

TEST(DistributionEvaluator, ErrorReachesTheCallerAfterTheOtherJobs)
{
    std::unique_ptr<TimedSDFgraph> g = ring();
    const SelfTimedGraph flat = flattenGraph(g.get());
    std::vector<std::vector<unsigned int>> sizes(64, std::vector<unsigned int>(48, 2));
    for (std::vector<unsigned int> &sp : sizes)
        sp[23] = 12;
    sizes[40].pop_back();
    sizes[50].resize(3);
    DistributionEvaluator evaluator(flat, 1, 4);
    for (int round = 0; round < 3; round++)
    {
        std::vector<std::vector<bool>> flags(sizes.size());
        std::vector<DistributionEvaluator::Job> jobs;
        for (size_t k = 0; k < sizes.size(); k++)
            jobs.push_back(DistributionEvaluator::Job{&sizes[k], -1, &flags[k]});
        EXPECT_EQ(testsdf::messageOf([&] { evaluator.evaluate(jobs); }),
                  "A storage distribution for graph 'g' must give 48 channel sizes.");
        for (size_t k = 0; k < jobs.size(); k++)
        {
            if (k != 40 && k != 50)
            {
                EXPECT_GT(jobs[k].thr, 0) << k;
            }
        }
    }
}

TEST(DistributionEvaluator, ThreadsThatCannotStartLeaveTheWorkToTheOthers)
{
    std::unique_ptr<TimedSDFgraph> g = ring();
    const SelfTimedGraph flat = flattenGraph(g.get());
    std::vector<std::vector<unsigned int>> sizes(200, std::vector<unsigned int>(48, 2));
    for (size_t k = 0; k < sizes.size(); k++)
        sizes[k][23] = 12 + static_cast<unsigned int>(k % 5);
    DistributionEvaluator serial(flat, 1, 1);
    const Outcome expected = evaluateAll(serial, sizes);

    // A stack of a terabyte for every new thread: the system refuses each
    // one, as it does under a tight address-space limit.
    pthread_attr_t original, huge;
    ASSERT_EQ(pthread_getattr_default_np(&original), 0);
    ASSERT_EQ(pthread_getattr_default_np(&huge), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&huge, size_t(1) << 40), 0);
    ASSERT_EQ(pthread_setattr_default_np(&huge), 0);
    Outcome found;
    {
        DistributionEvaluator parallel(flat, 1, 4);
        for (int round = 0; round < 3; round++)
            found = evaluateAll(parallel, sizes);
    }
    ASSERT_EQ(pthread_setattr_default_np(&original), 0);
    pthread_attr_destroy(&huge);
    pthread_attr_destroy(&original);
    EXPECT_EQ(found.thr, expected.thr);
    EXPECT_EQ(found.flags, expected.flags);
    EXPECT_EQ(found.states, expected.states * 3);
}
