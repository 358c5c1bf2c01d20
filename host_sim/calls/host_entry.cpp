#include "host_sim/calls/host_entry.h"

#include <cstddef>
#include <cstdio>
#include <deque>

#include "host_sim/calls/call_record.h"
#include "host_sim/calls/caller_words.h"
#include "platform/win_api.h"

namespace hostsim {

namespace {

struct Registers {
  uint32_t ebx, esi, edi, ebp;
};

// What an entry routine keeps of one call. Host functions never call back
// into the plug-in, so one call is in progress at a time.
struct EntryScratch {
  uint32_t returnAddress;
  uint32_t object;   // ECX on entry
  uint32_t argsEsp;  // ESP with the return address taken off: the first argument word
  Registers before;
  Registers after;  // as the body left them
  uint32_t espAfter;
  uint32_t eax, edx;
};
EntryScratch scratch;

// The call in progress: what its body may ask, and what was wrong with it.
struct CurrentCall {
  const HostSignature* signature = nullptr;
  int words = -1;
  Removal removal = Removal::Unknown;
  std::size_t firstRecord = 0;  // the host's first call record this call may add
  std::vector<std::string> problems;
};
CurrentCall current;

// The entries written, kept where the routines' code points at them.
std::deque<HostSignature>& Entries() {
  static std::deque<HostSignature> entries;
  return entries;
}

uint32_t Word(const void* pointer) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pointer));
}

template <class... Args>
void Problem(const char* format, Args... args) {
  char text[200];
  std::snprintf(text, sizeof text, format, current.signature->name.c_str(), args...);
  current.problems.emplace_back(text);
}

// The words the caller passed against the words the function takes.
void CheckWords(const HostSignature& signature) {
  if (current.words >= 0 && current.words != signature.words) {
    Problem("%s: called with %d argument words, takes %d", current.words, signature.words);
  }
}

// Who the caller's code expects to remove the arguments, against the form.
void CheckRemoval(const HostSignature& signature) {
  if (signature.words == 0) return;
  if (signature.form == HostForm::Free && current.removal == Removal::ByCallee) {
    Problem(
        "%s: the caller expects the host to remove the argument words; a free function "
        "leaves them to the caller");
  }
  if (signature.form == HostForm::Member && current.removal == Removal::ByCaller) {
    Problem(
        "%s: the caller removes the argument words itself; a member function removes its "
        "own %d",
        signature.words);
  }
}

// The object in ECX of a member function.
void CheckObject(const HostSignature& signature) {
  if (signature.form != HostForm::Member) return;
  if (signature.object != 0 && scratch.object != signature.object) {
    Problem("%s: object 0x%08X is not %s 0x%08X", scratch.object, signature.objectName.c_str(),
            signature.object);
  } else if (scratch.object == 0) {
    Problem("%s: called without an object (ECX is 0)");
  }
}

// ESP and the callee-saved registers as the body left them.
void CheckBody(const HostSignature& signature) {
  const uint32_t expected =
      scratch.argsEsp + (signature.form == HostForm::Member ? 4 * signature.words : 0);
  if (scratch.espAfter != expected) {
    Problem("%s: the host's body left ESP %d bytes off its call form",
            static_cast<int32_t>(scratch.espAfter - expected));
  }
  const char* names[4] = {"EBX", "ESI", "EDI", "EBP"};
  const uint32_t before[4] = {scratch.before.ebx, scratch.before.esi, scratch.before.edi,
                              scratch.before.ebp};
  const uint32_t after[4] = {scratch.after.ebx, scratch.after.esi, scratch.after.edi,
                             scratch.after.ebp};
  for (int i = 0; i < 4; ++i) {
    if (before[i] != after[i]) {
      Problem("%s: %s changed across the call (0x%08X, then 0x%08X)", names[i], before[i],
              after[i]);
    }
  }
}

void CC_CDECL EntryArrived(const HostSignature* signature) {
  const CallReading reading = ReadCall(scratch.returnAddress, signature->form == HostForm::Free);
  current =
      CurrentCall{signature, reading.words, reading.removal, HostCallRecord().calls.size(), {}};
  CheckWords(*signature);
  CheckRemoval(*signature);
  CheckObject(*signature);
}

void CC_CDECL EntryReturned(const HostSignature* signature) {
  CheckBody(*signature);
  for (std::size_t i = current.firstRecord; i < HostCallRecord().calls.size(); ++i) {
    if (HostCallRecord().calls[i].name == signature->name)
      HostCallRecord().calls[i].problems = current.problems;
  }
  for (std::string& problem : current.problems)
    HostCallRecord().callProblems.push_back(std::move(problem));
  current = CurrentCall{};
}

template <class Fn>
uint32_t CodeAddress(Fn fn) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(fn));
}

// Calls one of the checks with the entry's signature, at the stack alignment the
// compiled checks expect (the caller's, as the body gets it).
void CallCheck(CodeWriter& code, uint32_t check, uint32_t signature) {
  code.Bytes({0x83, 0xEC, 0x0C});  // sub esp, 12
  code.PushImmediate(signature);
  code.CallTo(check);
  code.AddEsp(16);
}

}  // namespace

uint32_t EmitHostEntry(CodeWriter& code, const HostSignature& signature) {
  const HostSignature& kept = Entries().emplace_back(signature);
  const uint32_t s = Word(&scratch);
  const auto at = [s](std::size_t offset) { return s + static_cast<uint32_t>(offset); };
  const uint32_t routine = code.here();
  code.PopTo(at(offsetof(EntryScratch, returnAddress)));
  code.StoreRegister(Register::Ecx, at(offsetof(EntryScratch, object)));
  code.StoreRegister(Register::Esp, at(offsetof(EntryScratch, argsEsp)));
  const Register saved[4] = {Register::Ebx, Register::Esi, Register::Edi, Register::Ebp};
  for (int i = 0; i < 4; ++i) {
    code.StoreRegister(saved[i], at(offsetof(EntryScratch, before) + 4 * i));
  }
  CallCheck(code, CodeAddress(&EntryArrived), Word(&kept));

  code.LoadRegister(Register::Ecx, at(offsetof(EntryScratch, object)));
  code.CallTo(signature.body);
  code.StoreRegister(Register::Esp, at(offsetof(EntryScratch, espAfter)));
  code.StoreRegister(Register::Eax, at(offsetof(EntryScratch, eax)));
  code.StoreRegister(Register::Edx, at(offsetof(EntryScratch, edx)));
  for (int i = 0; i < 4; ++i) {
    code.StoreRegister(saved[i], at(offsetof(EntryScratch, after) + 4 * i));
  }

  // Back to the caller with the host's call form, whatever the body did.
  code.LoadRegister(Register::Esp, at(offsetof(EntryScratch, argsEsp)));
  CallCheck(code, CodeAddress(&EntryReturned), Word(&kept));
  for (int i = 0; i < 4; ++i) {
    code.LoadRegister(saved[i], at(offsetof(EntryScratch, before) + 4 * i));
  }
  if (signature.form == HostForm::Member) code.AddEsp(static_cast<uint8_t>(4 * signature.words));
  code.LoadRegister(Register::Eax, at(offsetof(EntryScratch, eax)));
  code.LoadRegister(Register::Edx, at(offsetof(EntryScratch, edx)));
  code.PushFrom(at(offsetof(EntryScratch, returnAddress)));
  code.Return(0);
  return routine;
}

void ForgetHostEntries() {
  Entries().clear();
}

int CallerWords() {
  return current.words;
}

}  // namespace hostsim
