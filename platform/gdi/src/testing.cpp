// Test-only failures of drawing-layer and window-layer operations, and their call counts.
#include "gdi/testing.h"

#include <array>
#include <optional>

namespace wevo::gdi {
namespace {

constexpr std::size_t kOperations = static_cast<std::size_t>(testing::kOperationCount);

struct Switches {
  // Per operation: successful calls still to let pass before the one that fails.
  std::array<std::optional<int>, kOperations> failures;
  std::array<long, kOperations> calls{};
};

Switches& switches() {
  static Switches s;
  return s;
}

}  // namespace

namespace testing {

bool Fails(Operation op) {
  const auto i = static_cast<std::size_t>(op);
  if (i >= kOperations) return false;
  Switches& s = switches();
  ++s.calls[i];
  auto& countdown = s.failures[i];
  if (!countdown) return false;
  if (*countdown > 0) {
    --*countdown;
    return false;
  }
  countdown.reset();
  return true;
}

void FailNext(Operation op, int skip) {
  const auto i = static_cast<std::size_t>(op);
  if (i < kOperations) switches().failures[i] = skip < 0 ? 0 : skip;
}

void ClearFailures() { switches().failures.fill(std::nullopt); }

long Calls(Operation op) {
  const auto i = static_cast<std::size_t>(op);
  return i < kOperations ? switches().calls[i] : 0;
}

}  // namespace testing
}  // namespace wevo::gdi
