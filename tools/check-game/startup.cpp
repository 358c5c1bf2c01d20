/*
 * Only a count of exactly 1 waits; 0 does not.
 */
#include "tools/check-game/startup.h"

namespace checkgame {

bool WaitsForEnter(unsigned consoleProcessCount) {
  return consoleProcessCount == 1;
}

}  // namespace checkgame
