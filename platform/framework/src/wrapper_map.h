// Per-thread maps from handles (windows, menus, DCs, GDI objects) to their class-library
// objects: permanent entries for the objects that own a handle, temporary wrappers made on
// demand and freed at idle time.
#pragma once

#include <memory>
#include <new>
#include <unordered_map>

namespace wevo::framework {

// Release lets go of a temporary wrapper's handle, so that its destructor leaves the object
// alone: temporaries never own what they wrap.
template <typename Handle, typename Wrapper, void (*Release)(Wrapper&)>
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

  Wrapper* LookupPermanent(Handle h) const {
    auto it = permanent_.find(h);
    return it != permanent_.end() ? it->second : nullptr;
  }

  // Makes `w` the owner of `h`. False when another wrapper owns it, or without memory for the
  // entry (the handle then stays unattached, as for any refusal).
  bool Attach(Handle h, Wrapper* w) noexcept {
    try {
      return permanent_.try_emplace(h, w).second;
    } catch (const std::bad_alloc&) {
      return false;
    }
  }

  // Forgets `h` if `w` owns it.
  void Detach(Handle h, const Wrapper* w) {
    auto it = permanent_.find(h);
    if (it != permanent_.end() && it->second == w) permanent_.erase(it);
  }

  // The permanent wrapper, else a temporary one (made with `make` on first use).
  template <typename Make>
  Wrapper* FromHandle(Handle h, Make make) {
    if (h == nullptr) return nullptr;
    if (Wrapper* w = LookupPermanent(h)) return w;
    auto it = temporary_.find(h);
    if (it != temporary_.end()) return it->second.get();
    std::unique_ptr<Wrapper> w = make();
    Wrapper* raw = w.get();
    temporary_.emplace(h, std::move(w));
    return raw;
  }

  // Frees every temporary wrapper.
  void DeleteTemp() {
    auto temporaries = std::move(temporary_);
    temporary_.clear();
    for (auto& [h, w] : temporaries) Release(*w);
  }

  // For the tests of the handle maps.
  std::size_t temporary_count() const { return temporary_.size(); }
  std::size_t permanent_count() const { return permanent_.size(); }

 private:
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
