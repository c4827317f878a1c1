// CPtrList: order, iteration, node blocks taken, reused and released, bad positions.
#include <gtest/gtest.h>

#include <vector>

#include "framework.h"

namespace {

int a = 1, b = 2, c = 3, d = 4, e_missing = 5;

std::vector<void*> Elements(CPtrList& list) {
  std::vector<void*> out;
  for (POSITION pos = list.GetHeadPosition(); pos != nullptr;) out.push_back(list.GetNext(pos));
  return out;
}

// Runs f and tells whether it raised CInvalidArgException (which it then deletes).
template <typename F>
bool RaisesInvalidArg(F f) {
  try {
    f();
  } catch (CInvalidArgException* e) {
    e->Delete();
    return true;
  }
  return false;
}

TEST(PtrListTest, InsertRemoveAndIterate) {
  CPtrList list;
  EXPECT_TRUE(list.IsEmpty());
  POSITION pb = list.AddTail(&b);
  list.InsertBefore(pb, &a);  // before the head
  POSITION pd = list.AddTail(&d);
  POSITION pc = list.InsertBefore(pd, &c);
  EXPECT_EQ(Elements(list), (std::vector<void*>{&a, &b, &c, &d}));
  EXPECT_EQ(list.GetCount(), 4);
  EXPECT_EQ(list.GetHead(), &a);
  EXPECT_EQ(list.GetTail(), &d);
  EXPECT_EQ(list.GetAt(pc), &c);

  EXPECT_EQ(list.Find(&c), pc);
  EXPECT_EQ(list.Find(&e_missing), nullptr);

  list.RemoveAt(pb);
  list.RemoveAt(list.Find(&a));  // the head
  list.RemoveAt(pd);             // the tail
  EXPECT_EQ(Elements(list), (std::vector<void*>{&c}));
  EXPECT_EQ(list.GetHead(), &c);
  EXPECT_EQ(list.GetTail(), &c);
  list.AddTail(&d);
  list.GetHead() = &b;  // the reference names the element itself
  EXPECT_EQ(Elements(list), (std::vector<void*>{&b, &d}));
}

TEST(PtrListTest, NodesComeInBlocksAndAreReused) {
  CPtrList list(10);
  long before = CPtrList::TotalBlockAllocations();
  std::vector<int> values(11);
  for (int i = 0; i < 10; ++i) list.AddTail(&values[i]);
  EXPECT_EQ(list.BlockCount(), 1);
  EXPECT_EQ(CPtrList::TotalBlockAllocations() - before, 1);
  list.AddTail(&values[10]);  // the eleventh node needs a second block
  EXPECT_EQ(list.BlockCount(), 2);

  // Moving an element, as a change of priority does, takes no new block.
  long moved_before = CPtrList::TotalBlockAllocations();
  for (int round = 0; round < 100; ++round) {
    void* head = list.GetHead();
    list.RemoveAt(list.GetHeadPosition());
    list.AddTail(head);
  }
  EXPECT_EQ(CPtrList::TotalBlockAllocations(), moved_before);
  EXPECT_EQ(list.GetCount(), 11);
  EXPECT_EQ(list.BlockCount(), 2);
}

TEST(PtrListTest, BlocksAreReleasedWhenEmpty) {
  int x = 0;
  CPtrList list;
  list.AddTail(&x);
  list.AddTail(&x);
  list.RemoveAt(list.GetHeadPosition());
  EXPECT_EQ(list.BlockCount(), 1);  // one element left: the block stays
  list.RemoveAt(list.GetHeadPosition());
  EXPECT_EQ(list.BlockCount(), 0);  // the last element took the block with it
  EXPECT_TRUE(list.IsEmpty());
  EXPECT_EQ(list.GetHeadPosition(), nullptr);

  long before = CPtrList::TotalBlockAllocations();
  list.AddTail(&x);  // a scene's first insertion takes one block
  list.AddTail(&x);
  EXPECT_EQ(CPtrList::TotalBlockAllocations() - before, 1);
  list.RemoveAll();
  EXPECT_EQ(list.BlockCount(), 0);
  EXPECT_EQ(list.GetCount(), 0);
  EXPECT_EQ(Elements(list), std::vector<void*>{});

  CPtrList tiny(0);  // a block size below 1 is taken as 1
  tiny.AddTail(&x);
  tiny.AddTail(&x);
  EXPECT_EQ(tiny.BlockCount(), 2);
}

TEST(PtrListTest, BadPositionsAndEmptyEndsRaise) {
  CPtrList list, other;
  POSITION pa = list.AddTail(&a);
  list.AddTail(&b);
  POSITION foreign = other.AddTail(&c);
  list.RemoveAt(pa);  // pa is now stale
  int not_a_node = 0;
  POSITION bogus = reinterpret_cast<POSITION>(&not_a_node);
  POSITION inside = reinterpret_cast<POSITION>(reinterpret_cast<char*>(list.GetHeadPosition()) + 1);

  for (POSITION bad : {POSITION{}, pa, foreign, bogus, inside}) {
    EXPECT_TRUE(RaisesInvalidArg([&] { list.GetAt(bad); }));
    EXPECT_TRUE(RaisesInvalidArg([&] { list.RemoveAt(bad); }));
    EXPECT_TRUE(RaisesInvalidArg([&] { list.InsertBefore(bad, &c); }));
    EXPECT_TRUE(RaisesInvalidArg([&] {
      POSITION p = bad;
      list.GetNext(p);
    }));
  }
  EXPECT_EQ(Elements(list), (std::vector<void*>{&b}));  // nothing changed

  CPtrList empty;
  EXPECT_TRUE(RaisesInvalidArg([&] { empty.GetHead(); }));
  EXPECT_TRUE(RaisesInvalidArg([&] { empty.GetTail(); }));
}

TEST(PtrListTest, RuntimeClass) {
  CPtrList list;
  EXPECT_STREQ(list.GetRuntimeClass()->m_lpszClassName, "CPtrList");
  EXPECT_TRUE(list.IsKindOf(RUNTIME_CLASS(CObject)));
}

}  // namespace
