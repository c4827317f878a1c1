// Per-thread maps from handles (windows, menus, DCs, GDI objects) to their class-library
// objects: permanent entries for the objects that own a handle, temporary wrappers made on
// demand and freed at idle time.
#pragma once

#include <memory>
#include <new>
#include <unordered_map>

#include "kernel/types.h"

namespace wevo::framework {

// `kHandle` is the wrapper's handle member: a temporary wrapper's is cleared before it is
// freed, so that its destructor leaves the object alone (temporaries never own what they
// wrap). The static functions are the wrappers' own Attach, Detach, FromHandle and
// DeleteTempMap, on this thread's map.
template <typename Handle, typename Wrapper, Handle Wrapper::*kHandle>
class WrapperMap {
 public:
  WrapperMap() = default;
  WrapperMap(const WrapperMap&) = delete;
  WrapperMap& operator=(const WrapperMap&) = delete;
  ~WrapperMap() { DeleteTemp(); }

  // This thread's map; null once it is gone at the thread's end (wrappers in static storage
  // outlive it at exit: they are then simply not looked up any more).
  static WrapperMap* OfThread() {
    thread_local bool gone = false;
    if (gone) return nullptr;
    thread_local Owner owner(gone);
    return &owner.map;
  }

  static Wrapper* LookupPermanent(Handle h) {
    WrapperMap* map = OfThread();
    if (h == nullptr || map == nullptr) return nullptr;
    auto it = map->permanent_.find(h);
    return it != map->permanent_.end() ? it->second : nullptr;
  }

  // Makes `w` the owner of `h`. FALSE, changing nothing, when h is null, w holds a handle
  // already, another wrapper owns h, or there is no memory for the entry.
  static BOOL Attach(Wrapper& w, Handle h) noexcept {
    WrapperMap* map = OfThread();
    if (h == nullptr || w.*kHandle != nullptr || map == nullptr) return FALSE;
    try {
      if (!map->permanent_.try_emplace(h, &w).second) return FALSE;
    } catch (const std::bad_alloc&) {
      return FALSE;
    }
    w.*kHandle = h;
    return TRUE;
  }

  // Lets go of w's handle and forgets it if w owns it.
  static Handle Detach(Wrapper& w) {
    const Handle h = w.*kHandle;
    WrapperMap* map = OfThread();
    if (h != nullptr && map != nullptr) {
      auto it = map->permanent_.find(h);
      if (it != map->permanent_.end() && it->second == &w) map->permanent_.erase(it);
    }
    w.*kHandle = nullptr;
    return h;
  }

  // The permanent wrapper, else a temporary one (of the class `make` makes, on first use).
  template <typename Make>
  static Wrapper* FromHandle(Handle h, Make make) {
    if (Wrapper* w = LookupPermanent(h)) return w;
    WrapperMap* map = OfThread();
    if (h == nullptr || map == nullptr) return nullptr;
    auto it = map->temporary_.find(h);
    if (it != map->temporary_.end()) return it->second.get();
    std::unique_ptr<Wrapper> w = make();
    w.get()->*kHandle = h;
    Wrapper* raw = w.get();
    map->temporary_.emplace(h, std::move(w));
    return raw;
  }
  static Wrapper* FromHandle(Handle h) {
    return FromHandle(h, [] { return std::make_unique<Wrapper>(); });
  }

  // Frees every temporary wrapper.
  static void DeleteTempMap() {
    if (WrapperMap* map = OfThread()) map->DeleteTemp();
  }

  // For the tests of the handle maps.
  static int TemporaryCount() {
    WrapperMap* map = OfThread();
    return map == nullptr ? 0 : static_cast<int>(map->temporary_.size());
  }
  static int PermanentCount() {
    WrapperMap* map = OfThread();
    return map == nullptr ? 0 : static_cast<int>(map->permanent_.size());
  }

 private:
  void DeleteTemp() {
    auto temporaries = std::move(temporary_);
    temporary_.clear();
    for (auto& [h, w] : temporaries) w.get()->*kHandle = nullptr;
  }

  struct Owner {
    explicit Owner(bool& gone) : gone(gone) {}
    ~Owner() { gone = true; }
    bool& gone;
    WrapperMap map;
  };

  std::unordered_map<Handle, Wrapper*> permanent_;
  std::unordered_map<Handle, std::unique_ptr<Wrapper>> temporary_;
};

}  // namespace wevo::framework
