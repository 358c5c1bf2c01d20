#include "camera_plugin/debug_menu.h"

namespace orvane {

HostAddress binderChainTarget = 0;

namespace {

using ChainTargetFn = uint32_t(CC_CDECL*)();

}  // namespace

uint32_t CC_CDECL BindDebugMenu() {
  return HostFunction<ChainTargetFn>(binderChainTarget)();
}

}  // namespace orvane
