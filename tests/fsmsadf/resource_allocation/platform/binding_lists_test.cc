// The index beside the per-scenario lists of a binding: every membership
// test, first record and walk it answers, and every list it changes, must be
// what a walk over the plain lists gives, through any sequence of appends,
// removals, re-appends, drops of the index and changes made to the lists
// behind its back.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "fsmsadf/resource_allocation/platform/binding_lists.h"
#include "tests/fsmsadf/resource_allocation/platform/platform_test_util.h"

using namespace FSMSADF;

namespace
{

// A record with a key and a serial number, so that the order of records of
// one key shows.
struct Record
{
    const int *key;
    int serial;
    bool operator==(const Record &) const = default;
};
struct KeyOfRecord
{
    const int *operator()(const Record &r) const { return r.key; }
};
typedef ListIndex<int, Record, KeyOfRecord> Index;
typedef Index::Lists Lists;

// The answers of a walk over the plain lists.
bool walkHas(const Lists &lists, Scenario *s, const int *k)
{
    auto l = lists.find(s);
    return l != lists.end() && std::any_of(l->second.begin(), l->second.end(), [k](const Record &r) { return r.key == k; });
}

std::vector<int> walkSerials(const Lists &lists, Scenario *s, const int *k)
{
    std::vector<int> serials;
    auto l = lists.find(s);
    if (l != lists.end())
        for (const Record &r : l->second)
            if (r.key == k)
                serials.push_back(r.serial);
    return serials;
}

std::vector<int> indexSerials(const Index &index, const Lists &lists, Scenario *s, const int *k)
{
    std::vector<int> serials;
    index.forEach(lists, s, k, [&](const Record &r) {
        serials.push_back(r.serial);
        return true;
    });
    return serials;
}

} // namespace

TEST(ListIndexTest, AgreesWithAWalkOverTheListsThroughRandomChanges)
{
    plattest::TwoTileModel m;
    Scenario *scenarios[] = {m.scenario("s1"), m.scenario("s2")};
    const int keys[5] = {0, 1, 2, 3, 4};
    std::mt19937 random(7);
    auto pick = [&](int n) { return int(random() % unsigned(n)); };

    Lists indexed;   // changed through the index
    Lists reference; // changed by plain list operations
    Index index;
    int serial = 0;
    for (int step = 0; step < 4000; step++)
    {
        Scenario *s = scenarios[pick(2)];
        const int *k = &keys[pick(5)];
        switch (pick(8))
        {
        case 0:
        case 1:
        case 2:
            index.append(indexed, s, Record{k, serial});
            reference[s].push_back(Record{k, serial});
            serial++;
            break;
        case 3:
        case 4:
        {
            index.eraseFirst(indexed, s, k);
            std::list<Record> &l = reference[s];
            auto r = std::find_if(l.begin(), l.end(), [k](const Record &x) { return x.key == k; });
            if (r != l.end())
                l.erase(r);
            break;
        }
        case 5:
            index.eraseAll(indexed, s, k);
            reference[s].remove_if([k](const Record &x) { return x.key == k; });
            break;
        case 6:
            // The lists handed out for change: a record slipped in at the
            // front, then the positions read again.
            index.clear();
            indexed[s].push_front(Record{k, serial});
            reference[s].push_front(Record{k, serial});
            serial++;
            break;
        default:
        {
            // A copy starts without positions and answers alike.
            Index copy = index;
            EXPECT_EQ(copy.has(indexed, s, k), walkHas(reference, s, k));
            break;
        }
        }
        ASSERT_EQ(indexed, reference) << "step " << step;
        for (Scenario *q : scenarios)
            for (const int &key : keys)
            {
                ASSERT_EQ(index.has(indexed, q, &key), walkHas(reference, q, &key)) << "step " << step;
                std::vector<int> serials = walkSerials(reference, q, &key);
                ASSERT_EQ(indexSerials(index, indexed, q, &key), serials) << "step " << step;
                const Record *first = index.first(indexed, q, &key);
                ASSERT_EQ(first == nullptr ? -1 : first->serial, serials.empty() ? -1 : serials.front());
            }
    }
}

TEST(ListIndexTest, RemovalCreatesTheScenarioListAndAWalkStopsWhenAsked)
{
    plattest::TwoTileModel m;
    Scenario *s1 = m.scenario("s1");
    const int k = 0, other = 1;
    Lists lists;
    Index index;
    EXPECT_FALSE(index.has(lists, s1, &k));
    EXPECT_TRUE(lists.empty()); // asking changes nothing
    index.eraseFirst(lists, s1, &k);
    ASSERT_EQ(lists.count(s1), 1u);
    EXPECT_TRUE(lists[s1].empty());

    for (int i = 0; i < 3; i++)
    {
        index.append(lists, s1, Record{&k, i});
        index.append(lists, s1, Record{&other, 10 + i});
    }
    int visited = 0;
    index.forEach(lists, s1, &k, [&](const Record &) { return ++visited < 2; });
    EXPECT_EQ(visited, 2);
    index.eraseFirst(lists, s1, &k);
    EXPECT_EQ(index.first(lists, s1, &k)->serial, 1);
    index.eraseAll(lists, s1, &k);
    EXPECT_FALSE(index.has(lists, s1, &k));
    EXPECT_EQ(lists[s1], (std::list<Record>{{&other, 10}, {&other, 11}, {&other, 12}}));
}
