#include "host_sim/calls/call_sites.h"

#include <stdexcept>

#include "platform/win_api.h"

namespace hostsim {

namespace {

// The routine's own call form, as C++ calls it.
using CallerRoutineFn = uint32_t(CC_CDECL*)(const uint32_t* args, uint32_t object,
                                            int32_t* stackDelta);

}  // namespace

HostCaller EmitCaller(CodeWriter& code, std::string name, uint32_t callOpcode, uint32_t target,
                      CallForm form, int argWords) {
  if (argWords < 0 || argWords > 31) throw std::invalid_argument("too many argument words");
  const uint32_t routine = code.here();
  code.Bytes({0x55, 0x89, 0xE5});  // push ebp; mov ebp, esp
  code.Bytes({0x53, 0x56, 0x57});  // push ebx; push esi; push edi
  code.Bytes({0x89, 0xE6});        // mov esi, esp   (ESP before the arguments)
  code.Bytes({0x8B, 0x55, 0x08});  // mov edx, [ebp+8]   (argument words)
  for (int i = argWords - 1; i >= 0; --i) code.PushEdxSlot(static_cast<uint8_t>(4 * i));
  code.Bytes({0x8B, 0x4D, 0x0C});  // mov ecx, [ebp+12]  (object)
  code.JumpTo(callOpcode);
  const uint32_t back = code.here();
  if (form == CallForm::Cdecl) code.AddEsp(static_cast<uint8_t>(4 * argWords));
  code.Bytes({0x89, 0xC7});                    // mov edi, eax
  code.Bytes({0x89, 0xE0});                    // mov eax, esp
  code.Bytes({0x29, 0xF0});                    // sub eax, esi
  code.Bytes({0x8B, 0x4D, 0x10});              // mov ecx, [ebp+16]
  code.Bytes({0x89, 0x01});                    // mov [ecx], eax
  code.Bytes({0x89, 0xF4});                    // mov esp, esi
  code.Bytes({0x89, 0xF8});                    // mov eax, edi
  code.Bytes({0x5F, 0x5E, 0x5B, 0x5D, 0xC3});  // pop edi; pop esi; pop ebx; pop ebp; ret

  CodeWriter site(callOpcode);
  site.CallTo(target);
  site.JumpTo(back);
  return HostCaller{std::move(name), callOpcode, form, argWords, routine};
}

CallOutcome RunCaller(const HostCaller& caller, uint32_t object,
                      const std::vector<uint32_t>& args) {
  if (static_cast<int>(args.size()) != caller.argWords) {
    throw std::invalid_argument(caller.name + ": wrong number of argument words");
  }
  const auto routine = reinterpret_cast<CallerRoutineFn>(static_cast<uintptr_t>(caller.routine));
  CallOutcome outcome{0, 0};
  outcome.result = routine(args.data(), object, &outcome.stackDelta);
  return outcome;
}

}  // namespace hostsim
