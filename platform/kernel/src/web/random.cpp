// The C library's `rand` and `srand` as the desktop's C library (glibc) has them: an additive
// feedback generator, r[i] = r[i-3] + r[i-31], seeded by a Lehmer sequence and run 310 steps
// before its first answer. The browser build routes the program's calls here (link options
// --wrap=rand and --wrap=srand), so that Free Move seeded with one calendar time moves the
// butterflies as it does on the desktop.
#include <array>
#include <cstdint>

namespace {

class AdditiveGenerator {
 public:
  AdditiveGenerator() { Seed(1); }

  void Seed(unsigned seed) {
    std::int32_t word = static_cast<std::int32_t>(seed == 0 ? 1 : seed);
    state_[0] = static_cast<std::uint32_t>(word);
    for (int i = 1; i < kDegree; ++i) {
      // 16807 * word mod (2^31 - 1), without overflow (Schrage's method).
      const std::int32_t hi = word / 127773;
      const std::int32_t lo = word % 127773;
      word = 16807 * lo - 2836 * hi;
      if (word < 0) word += 2147483647;
      state_[i] = static_cast<std::uint32_t>(word);
    }
    front_ = kSeparation;
    rear_ = 0;
    for (int i = 0; i < 10 * kDegree; ++i) Next();
  }

  int Next() {
    state_[front_] += state_[rear_];
    const int result = static_cast<int>((state_[front_] >> 1) & 0x7FFFFFFFu);
    front_ = (front_ + 1) % kDegree;
    rear_ = (rear_ + 1) % kDegree;
    return result;
  }

 private:
  static constexpr int kDegree = 31;
  static constexpr int kSeparation = 3;
  std::array<std::uint32_t, kDegree> state_{};
  int front_ = kSeparation;
  int rear_ = 0;
};

AdditiveGenerator& generator() {
  static AdditiveGenerator g;
  return g;
}

}  // namespace

extern "C" int __wrap_rand() { return generator().Next(); }
extern "C" void __wrap_srand(unsigned seed) { generator().Seed(seed); }
