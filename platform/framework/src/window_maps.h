// Per-thread maps from window and menu handles to their class-library objects: permanent
// entries for the objects that own a handle, temporary wrappers made on demand and freed at
// idle time.
#pragma once

#include <memory>
#include <unordered_map>

namespace wevo::framework {

template <typename Handle, typename Wrapper>
class WrapperMap {
 public:
  Wrapper* LookupPermanent(Handle h) const {
    auto it = permanent_.find(h);
    return it != permanent_.end() ? it->second : nullptr;
  }

  void SetPermanent(Handle h, Wrapper* w) { permanent_[h] = w; }

  void RemovePermanent(Handle h) { permanent_.erase(h); }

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

  // Frees every temporary wrapper; `release` lets go of the handle first so that the wrapper's
  // destructor leaves the object alone.
  template <typename Release>
  void DeleteTemp(Release release) {
    auto temporaries = std::move(temporary_);
    temporary_.clear();
    for (auto& [h, w] : temporaries) release(*w);
  }

  std::size_t temporary_count() const { return temporary_.size(); }

 private:
  std::unordered_map<Handle, Wrapper*> permanent_;
  std::unordered_map<Handle, std::unique_ptr<Wrapper>> temporary_;
};

}  // namespace wevo::framework
