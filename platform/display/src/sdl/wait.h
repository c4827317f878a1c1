// The SDL backend's wait: when to look at the window system's connection, when to run SDL's
// pump, and how to sleep until input or a tick without spinning.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <optional>

#include "sdl/connection.h"

namespace wevo::display::sdl {

// The steady clock in milliseconds; the display's tick count is its low 32 bits.
std::uint64_t Milliseconds();

class Waiter {
 public:
  // The connection to wait on, found with the first window; until then the wait is SDL's own.
  void Connect(const Connection& connection) { connection_ = connection; }
  const Connection& connection() const { return connection_; }

  // The program has talked to the window system (made, changed or presented a window): what
  // it sent may bring answers, so the connection is no longer known to be quiet.
  void Sent() { quiet_ = false; }

  // The next event of SDL's queue, waiting until Milliseconds() reaches `end` (kNoEnd: no
  // limit); nullopt when it does first (or SDL's own wait fails).
  std::optional<SDL_Event> Next(std::uint64_t end);

 private:
  std::optional<SDL_Event> NextOnConnection(std::uint64_t end);
  std::optional<SDL_Event> NextThroughSdl(std::uint64_t end);
  void Pump();
  void PumpInput();
  // The connection hung up or failed: ends the process.
  [[noreturn]] void Lost();

  Connection connection_;         // the windows' X11 or Wayland connection, when it is one of those
  std::uint64_t last_pump_ = 0;   // Milliseconds() at SDL's last pump
  std::uint64_t last_input_ = 0;  // and at its last pump for input on the connection
  // Nothing was waiting on the connection at the last look, and nothing has been sent on it
  // since (see Sent).
  bool quiet_ = false;
};

}  // namespace wevo::display::sdl
