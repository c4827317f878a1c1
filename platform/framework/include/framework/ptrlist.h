// CPtrList: the class library's doubly linked list of untyped pointers.
//
// Nodes come from blocks of the list's block size. A removed element's node goes to the
// list's chain of free nodes and is reused before a new block is taken; when the last
// element goes, or on RemoveAll, every block is released. So a list that keeps at least
// one element while others come and go allocates nothing after its first block.
//
// A POSITION names a node of this list. A null one, one from elsewhere, or one whose element
// has been removed raises CInvalidArgException (a removed element's node, once reused, names
// the new element); so do the head and tail of an empty list.
#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "framework/object.h"
#include "kernel/types.h"

struct WevoListPosition;
using POSITION = WevoListPosition*;

class CPtrList : public CObject {
  DECLARE_DYNAMIC(CPtrList)

 public:
  explicit CPtrList(INT_PTR nBlockSize = 10);  // a size below 1 counts as 1
  ~CPtrList() override;

  INT_PTR GetCount() const { return count_; }
  BOOL IsEmpty() const { return count_ == 0 ? TRUE : FALSE; }

  void*& GetHead();
  void*& GetTail();

  POSITION AddTail(void* newElement);
  void RemoveAll();

  // Iteration: GetNext returns the element at rPosition and moves rPosition on, to null past
  // the end.
  POSITION GetHeadPosition() const;
  void*& GetNext(POSITION& rPosition);

  void*& GetAt(POSITION position);
  void RemoveAt(POSITION position);

  POSITION InsertBefore(POSITION position, void* newElement);

  // The first node holding searchValue, or null.
  POSITION Find(void* searchValue) const;

  // Node blocks this list holds now.
  int BlockCount() const { return static_cast<int>(blocks_.size()); }
  // Node blocks taken by all lists since the program started.
  static long TotalBlockAllocations() { return total_block_allocations_.load(); }

 private:
  struct Node {
    Node* next;
    Node* prev;
    void* data;
    bool in_use;
  };

  Node* NewNode(Node* prev, Node* next, void* data);
  void FreeNode(Node* node);
  Node* NodeAt(POSITION position) const;  // validated
  static POSITION PositionOf(Node* node) { return reinterpret_cast<POSITION>(node); }

  Node* head_ = nullptr;
  Node* tail_ = nullptr;
  INT_PTR count_ = 0;
  Node* free_ = nullptr;
  INT_PTR block_size_;
  std::vector<std::unique_ptr<Node[]>> blocks_;

  static std::atomic<long> total_block_allocations_;
};
