// Test-only failures of drawing-layer operations.
#include "gdi/testing.h"

#include <array>
#include <optional>

#include "objects.h"

namespace wevo::gdi {
namespace {

constexpr std::size_t kOperations = 1;

// Per operation: successful calls still to let pass before the one that fails.
std::array<std::optional<int>, kOperations>& pending() {
  static std::array<std::optional<int>, kOperations> failures;
  return failures;
}

}  // namespace

bool InjectedFailure(testing::Operation op) {
  auto& countdown = pending()[static_cast<std::size_t>(op)];
  if (!countdown) return false;
  if (*countdown > 0) {
    --*countdown;
    return false;
  }
  countdown.reset();
  return true;
}

namespace testing {

void FailNext(Operation op, int skip) {
  pending()[static_cast<std::size_t>(op)] = skip < 0 ? 0 : skip;
}

void ClearFailures() { pending().fill(std::nullopt); }

}  // namespace testing
}  // namespace wevo::gdi
