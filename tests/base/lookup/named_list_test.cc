// CNamedList: lookups by name through the index give what a scan of the
// list gives (the first object of that name), through appends, renames,
// removals and duplicate names.
#include "base/lookup/named_list.h"

#include <gtest/gtest.h>

#include <random>

namespace
{

struct Item : public CNamed
{
    Item(const CString &name, unsigned int id) : CNamed(name), id(id) {}
    unsigned int getId() const { return id; }
    unsigned int id;
};

Item *scan(const CNamedList<Item> &list, const CString &name)
{
    for (const auto &item : list)
        if (item->getName() == name)
            return item.get();
    return nullptr;
}

TEST(NamedListTest, FirstMatchSurvivesRenamesAndRemovals)
{
    // Random operations over few names, so that duplicates are common, on a
    // list that stays long enough to be indexed; after each the index must
    // agree with a scan for every name.
    std::mt19937 random(7);
    CNamedList<Item> list;
    const char *names[] = {"a", "b", "c", "d", "e", "f"};
    unsigned int nextId = 0;
    for (int i = 0; i < 12; i++)
        list.push_back(new Item(names[i % 6], nextId++));

    for (int step = 0; step < 2000; step++)
    {
        const unsigned int op = random() % 3;
        if (op == 0 || list.size() < 9)
            list.push_back(new Item(names[random() % 6], nextId++));
        else if (op == 1)
            list[random() % list.size()]->setName(names[random() % 6]);
        else
        {
            std::unique_ptr<Item> taken = list.takeOut(list[random() % list.size()]);
            ASSERT_NE(taken, nullptr);
            // Out of the list, a rename reaches no index.
            taken->setName("a");
        }
        for (const char *n : names)
            ASSERT_EQ(list.find(n), scan(list, n)) << "step " << step << " name " << n;
        ASSERT_EQ(list.find("zz"), nullptr);
    }
}

TEST(NamedListTest, CopiesAreInNoListAndIdsArePositionsFirst)
{
    CNamedList<Item> list;
    for (unsigned int i = 0; i < 20; i++)
        list.push_back(new Item("n" + CString(i), i));
    EXPECT_EQ(list.find("n13"), list[13]);

    Item copy(*list[13]);
    copy.setName("n99");
    EXPECT_EQ(list.find("n99"), nullptr);
    EXPECT_EQ(list.find("n13"), list[13]);

    EXPECT_EQ(list.findById(5), list[5]);
    list[5]->id = 40;
    EXPECT_EQ(list.findById(40), list[5]);
    EXPECT_EQ(list.findById(5), nullptr);
    EXPECT_EQ(list.takeOut(&copy), nullptr);
}

} // namespace
