// The PE twin of fixture_plain: one export by name, one by ordinal 1, no DllMain of its own.
#include "tests/platform/fixtures/fixture_values.h"

extern "C" {

// The export found by name.
int FixturePlainAnswer() {
  return kPlainAnswer;
}

// The export found by ordinal 1.
int PlainOrdinalOne() {
  return kPlainOrdinalOneAnswer;
}

}  // extern "C"
