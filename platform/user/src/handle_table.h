// A table of objects addressed by handles: a slot index and a generation, tagged per kind.
// A handle whose slot was freed (or reused) no longer resolves, so stale handles are refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace wevo::user {

template <typename Handle, typename T, std::uintptr_t kTag>
class HandleTable {
 public:
  // Null when the table is full (the object is then destroyed).
  Handle Add(std::unique_ptr<T> object) {
    if (free_.empty() && slots_.size() >= kIndexMask) return Handle{};
    std::size_t index;
    if (!free_.empty()) {
      index = free_.back();
      free_.pop_back();
    } else {
      index = slots_.size();
      slots_.push_back(Slot{});
    }
    Slot& slot = slots_[index];
    slot.object = std::move(object);
    ++live_;
    return Encode(index, slot.generation);
  }

  T* Get(Handle handle) const {
    const Slot* slot = Find(handle);
    return slot != nullptr ? slot->object.get() : nullptr;
  }

  // Takes the object out; its handle is dead from now on.
  std::unique_ptr<T> Remove(Handle handle) {
    Slot* slot = const_cast<Slot*>(Find(handle));
    if (slot == nullptr) return nullptr;
    std::unique_ptr<T> object = std::move(slot->object);
    slot->generation = (slot->generation + 1) & kGenerationMask;
    if (slot->generation == 0) slot->generation = 1;
    free_.push_back(static_cast<std::size_t>(slot - slots_.data()));
    --live_;
    return object;
  }

  std::size_t live() const { return live_; }

  // Calls f with every live handle in slot order until f returns true; true when it did.
  // Takes no snapshot, so it allocates nothing (the message queue runs it on every look), and
  // f may add or remove objects: each slot is read when its turn comes.
  template <typename F>
  bool FindHandle(F&& f) const {
    for (std::size_t i = 0; i < slots_.size(); ++i) {
      if (slots_[i].object && f(Encode(i, slots_[i].generation))) return true;
    }
    return false;
  }

  // Every live handle, in slot order.
  std::vector<Handle> Handles() const {
    std::vector<Handle> out;
    for (std::size_t i = 0; i < slots_.size(); ++i) {
      if (slots_[i].object) out.push_back(Encode(i, slots_[i].generation));
    }
    return out;
  }

 private:
  static constexpr bool kWide = sizeof(std::uintptr_t) >= 8;
  static constexpr std::uintptr_t kIndexBits = kWide ? 20 : 16;
  static constexpr std::uintptr_t kIndexMask = (std::uintptr_t{1} << kIndexBits) - 1;
  static constexpr std::uintptr_t kGenerationMask = kWide ? 0xFFF : 0xFF;
  static constexpr std::uintptr_t kTagShift = kWide ? 32 : 24;
  static_assert(kTag > 0 && kTag < 256, "a kind tag is one byte");

  struct Slot {
    std::unique_ptr<T> object;
    std::uintptr_t generation = 1;
  };

  static Handle Encode(std::size_t index, std::uintptr_t generation) {
    std::uintptr_t v = (kTag << kTagShift) | (generation << kIndexBits) | (index + 1);
    return reinterpret_cast<Handle>(v);
  }

  const Slot* Find(Handle handle) const {
    auto v = reinterpret_cast<std::uintptr_t>(handle);
    if ((v >> kTagShift) != kTag) return nullptr;
    std::uintptr_t index_plus_one = v & kIndexMask;
    std::uintptr_t generation = (v >> kIndexBits) & kGenerationMask;
    if (index_plus_one == 0 || index_plus_one > slots_.size()) return nullptr;
    const Slot& slot = slots_[index_plus_one - 1];
    if (!slot.object || slot.generation != generation) return nullptr;
    return &slot;
  }

  std::vector<Slot> slots_;
  std::vector<std::size_t> free_;
  std::size_t live_ = 0;
};

}  // namespace wevo::user
