/*
 * A doubly linked list of untyped pointers whose nodes come from blocks of a fixed size. Removed
 * nodes go to a free list for reuse, and the blocks are released together when the list becomes
 * empty. A POSITION is a node's address, which NodeAt checks before it is used. The list does not
 * own what its elements point to.
 */
#include "framework/ptrlist.h"

#include <functional>
#include <new>

#include "framework/exception.h"

IMPLEMENT_DYNAMIC(CPtrList, CObject)

std::atomic<long> CPtrList::total_block_allocations_{0};

// At least one node per block, as NewNode takes a node from a new block without looking again.
CPtrList::CPtrList(INT_PTR nBlockSize) : block_size_(nBlockSize < 1 ? 1 : nBlockSize) {}

CPtrList::~CPtrList() { RemoveAll(); }

CPtrList::Node* CPtrList::NewNode(Node* prev, Node* next, void* data) {
  if (free_ == nullptr) {
    try {
      blocks_.push_back(std::make_unique<Node[]>(static_cast<std::size_t>(block_size_)));
    } catch (const std::bad_alloc&) {
      AfxThrowMemoryException();
    }
    ++total_block_allocations_;
    // Chain the new nodes so that the block's first node is handed out first.
    Node* block = blocks_.back().get();
    // Runs backwards: with a block size of 3 it links 2, 1, 0, leaving free_ at node 0, then 1,
    // then 2.
    for (INT_PTR i = block_size_ - 1; i >= 0; --i) {
      block[i].next = free_;
      block[i].in_use = false;
      free_ = &block[i];
    }
  }
  Node* node = free_;
  free_ = node->next;
  node->prev = prev;
  node->next = next;
  node->data = data;
  node->in_use = true;
  ++count_;
  return node;
}

// The caller must have unlinked the node already. Freeing the last one releases the blocks, so
// node may dangle on return.
void CPtrList::FreeNode(Node* node) {
  node->in_use = false;
  node->data = nullptr;
  node->prev = nullptr;
  node->next = free_;
  free_ = node;
  if (--count_ == 0) RemoveAll();
}

CPtrList::Node* CPtrList::NodeAt(POSITION position) const {
  auto* node = reinterpret_cast<Node*>(position);
  // Plain < between pointers into different arrays has no specified result; these function objects
  // give a total order.
  std::less_equal<const Node*> le;
  std::less<const Node*> lt;
  for (const auto& block : blocks_) {
    const Node* first = block.get();
    const Node* last = first + block_size_;
    if (le(first, node) && lt(node, last)) {
      auto offset =
          reinterpret_cast<std::uintptr_t>(node) - reinterpret_cast<std::uintptr_t>(first);
      // Refuses an address in the middle of a node and a node on the free list. A freed node that
      // is in use again passes.
      if (offset % sizeof(Node) == 0 && node->in_use) return node;
      break;
    }
  }
  AfxThrowInvalidArgException();
}

void*& CPtrList::GetHead() {
  if (head_ == nullptr) AfxThrowInvalidArgException();
  return head_->data;
}

void*& CPtrList::GetTail() {
  if (tail_ == nullptr) AfxThrowInvalidArgException();
  return tail_->data;
}

POSITION CPtrList::AddTail(void* newElement) {
  Node* node = NewNode(tail_, nullptr, newElement);
  if (tail_ != nullptr) {
    tail_->next = node;
  } else {
    head_ = node;
  }
  tail_ = node;
  return PositionOf(node);
}

void CPtrList::RemoveAll() {
  head_ = tail_ = free_ = nullptr;
  count_ = 0;
  blocks_.clear();  // keeps the vector's own capacity: the next block needs no new slot
}

POSITION CPtrList::GetHeadPosition() const { return PositionOf(head_); }

void*& CPtrList::GetNext(POSITION& rPosition) {
  Node* node = NodeAt(rPosition);
  // Advanced before returning, so the caller may remove the element just read and go on. After the
  // tail it becomes null.
  rPosition = PositionOf(node->next);
  return node->data;
}

void*& CPtrList::GetAt(POSITION position) { return NodeAt(position)->data; }

void CPtrList::RemoveAt(POSITION position) {
  Node* node = NodeAt(position);
  if (node->prev != nullptr) {
    node->prev->next = node->next;
  } else {
    head_ = node->next;
  }
  if (node->next != nullptr) {
    node->next->prev = node->prev;
  } else {
    tail_ = node->prev;
  }
  FreeNode(node);
}

POSITION CPtrList::InsertBefore(POSITION position, void* newElement) {
  Node* old = NodeAt(position);
  // Done before any relinking, so that running out of memory leaves the list's order intact.
  Node* node = NewNode(old->prev, old, newElement);
  if (old->prev != nullptr) {
    old->prev->next = node;
  } else {
    head_ = node;
  }
  old->prev = node;
  return PositionOf(node);
}

POSITION CPtrList::Find(void* searchValue) const {
  for (Node* node = head_; node != nullptr; node = node->next) {
    if (node->data == searchValue) return PositionOf(node);
  }
  return nullptr;
}
