#include "camera_plugin/gamepad.h"

#include <algorithm>
#include <cstdlib>

namespace orvane {

IGInputPad* gInputPad = nullptr;
IGInputPad* cachedGInputPad = nullptr;
bool gInputBound = false;
win::Module gInputModule = nullptr;
int32_t gInputSetupState = kGInputSetupNotTried;
GInputSettingsRecord gInputSettings = {};

namespace {

constexpr uint32_t kInitialHandleCount = 256;  // a 1024-byte first enumeration
constexpr uint32_t kInitialPathLength = 260;
// Far beyond the longest path Windows can report; stops a misbehaving
// GetModuleFileNameW from growing the buffer forever.
constexpr uint32_t kLongestPathLength = 65536;
constexpr char16_t kGInputPrefix[] = u"GInput";
constexpr std::size_t kGInputPrefixLength = 6;
constexpr uint32_t kGetterOrdinal = 1;

// Interface getter exported by the outside library.
using GInputGetterFn = IGInputPad*(CC_CDECL*)();

// A malloc'ed array that frees itself; allocation failures are answers, not
// exceptions, because this runs inside a host hook.
template <class T>
struct HeapArray {
  T* data = nullptr;
  uint32_t count = 0;

  HeapArray() = default;
  HeapArray(const HeapArray&) = delete;
  HeapArray& operator=(const HeapArray&) = delete;
  ~HeapArray() { std::free(data); }

  // Resizes to `newCount` elements, keeping the contents; false leaves it as it was.
  bool Resize(uint32_t newCount) {
    void* grown = std::realloc(data, std::size_t{newCount} * sizeof(T));
    if (grown == nullptr) return false;
    data = static_cast<T*>(grown);
    count = newCount;
    return true;
  }
};

// The library providing the module enumeration, with the function itself.
struct ModuleEnumerator {
  win::Module library = nullptr;
  win::EnumProcessModulesFn enumerate = nullptr;
};

// The name argument of GetProcAddress that asks for an export by ordinal.
const char* OrdinalName(uint32_t ordinal) {
  return reinterpret_cast<const char*>(static_cast<uintptr_t>(ordinal));
}

// Looks up `exportName` in the library `libraryName`; the library stays loaded only on success.
ModuleEnumerator LoadEnumerator(const char16_t* libraryName, const char* exportName) {
  const win::Module library = LoadLibraryW(libraryName);
  if (library == nullptr) return {};
  const win::FarProc function = GetProcAddress(library, exportName);
  if (function == nullptr) {
    FreeLibrary(library);
    return {};
  }
  return {library, reinterpret_cast<win::EnumProcessModulesFn>(function)};
}

// kernel32's enumeration where the system has it, else psapi's.
ModuleEnumerator FindModuleEnumerator() {
  const ModuleEnumerator kernel = LoadEnumerator(u"kernel32", "K32EnumProcessModules");
  if (kernel.enumerate != nullptr) return kernel;
  return LoadEnumerator(u"psapi", "EnumProcessModules");
}

// Enumerates into `handles` (256 entries on entry), growing it once when the
// process has more modules; returns how many handles are valid.
uint32_t EnumerateInto(win::EnumProcessModulesFn enumerate, HeapArray<win::Module>& handles) {
  const win::Dword firstBytes = handles.count * sizeof(win::Module);
  win::Dword needed = 0;
  if (!enumerate(GetCurrentProcess(), handles.data, firstBytes, &needed)) return 0;
  if (needed <= firstBytes) return needed / sizeof(win::Module);
  // Keep what the first call delivered when there is no memory for the whole list.
  if (!handles.Resize((needed + sizeof(win::Module) - 1) / sizeof(win::Module))) {
    return kInitialHandleCount;
  }
  win::Dword grownNeeded = 0;
  if (!enumerate(GetCurrentProcess(), handles.data, handles.count * sizeof(win::Module),
                 &grownNeeded)) {
    return 0;
  }
  return std::min<uint32_t>(grownNeeded / sizeof(win::Module), handles.count);
}

// The handles of the process's loaded modules, in enumeration order; returns their count.
uint32_t ListLoadedModules(HeapArray<win::Module>& handles) {
  if (!handles.Resize(kInitialHandleCount)) return 0;
  const ModuleEnumerator enumerator = FindModuleEnumerator();
  if (enumerator.enumerate == nullptr) return 0;
  const uint32_t listed = EnumerateInto(enumerator.enumerate, handles);
  FreeLibrary(enumerator.library);
  return listed;
}

// Reads the module's whole path into `path`, doubling it while the path is cut;
// false when it cannot be read.
bool ReadModulePath(win::Module module, HeapArray<char16_t>& path) {
  for (;;) {
    const win::Dword length = GetModuleFileNameW(module, path.data, path.count);
    if (length == 0) return false;
    if (length < path.count) {
      path.data[length] = u'\0';
      return true;
    }
    if (path.count >= kLongestPathLength || !path.Resize(path.count * 2)) return false;
  }
}

// Whether a module's base name marks it as the outside pad library.
bool IsGInputName(const char16_t* baseName) {
  return CompareWideNoCase(baseName, kGInputPrefix, kGInputPrefixLength) == 0;
}

// Moves the handles of modules named like the outside library to the front,
// in their order; returns how many there are. Unreadable modules are left out.
uint32_t KeepGInputCandidates(win::Module* handles, uint32_t count) {
  HeapArray<char16_t> path;
  if (!path.Resize(kInitialPathLength)) return 0;
  uint32_t kept = 0;
  for (uint32_t i = 0; i < count; ++i) {
    if (!ReadModulePath(handles[i], path)) continue;
    const LoadedModuleEntry entry{handles[i], BaseNameInPlace(path.data)};
    if (IsGInputName(entry.baseName)) handles[kept++] = entry.handle;
  }
  return kept;
}

// The candidate's interface getter: by name, else by ordinal 1; null when neither.
win::FarProc FindGInputGetter(win::Module module) {
  const win::FarProc byName = GetProcAddress(module, "GetGInputInterface");
  if (byName != nullptr) return byName;
  return GetProcAddress(module, OrdinalName(kGetterOrdinal));
}

// Asks one candidate for its pad and keeps its module loaded; true when bound.
bool TryGInputCandidate(win::Module module) {
  if (module == nullptr) return false;
  const win::FarProc getter = FindGInputGetter(module);
  if (getter == nullptr) return false;
  IGInputPad* pad = reinterpret_cast<GInputGetterFn>(getter)();
  cachedGInputPad = pad;
  gInputPad = pad;
  if (pad == nullptr) return false;
  // The reference keeps the library, and with it the pad, alive for the process.
  win::Module holder = nullptr;
  if (!GetModuleHandleExW(win::kModuleFlagFromAddress, reinterpret_cast<const win::WChar*>(getter),
                          &holder)) {
    return false;
  }
  gInputModule = holder;
  gInputBound = true;
  return true;
}

// The do-nothing pad becomes the one the camera asks.
bool UseDummyPad() {
  cachedGInputPad = _GInput_SafeMode();
  gInputPad = cachedGInputPad;
  gInputBound = false;
  return false;
}

// Folds ASCII capitals to lower case, as the C runtime's "C" locale does.
char16_t FoldCase(char16_t c) {
  return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

}  // namespace

int CompareWideNoCase(const char16_t* a, const char16_t* b, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const char16_t left = FoldCase(a[i]);
    const char16_t right = FoldCase(b[i]);
    if (left != right) return left < right ? -1 : 1;
    if (left == u'\0') return 0;
  }
  return 0;
}

const char16_t* FindLastWide(const char16_t* text, char16_t c) {
  const char16_t* last = nullptr;
  for (;; ++text) {
    if (*text == c) last = text;
    if (*text == u'\0') return last;
  }
}

const char16_t* BaseNameInPlace(char16_t* path) {
  const char16_t* slash = FindLastWide(path, u'\\');
  char16_t* name = slash != nullptr ? path + (slash - path) + 1 : path;
  const char16_t* dot = FindLastWide(name, u'.');
  if (dot != nullptr) name[dot - name] = u'\0';
  return name;
}

bool BindGInputPad() {
  if (cachedGInputPad != nullptr) {
    gInputPad = cachedGInputPad;
    return gInputBound;
  }
  HeapArray<win::Module> handles;
  const uint32_t listed = ListLoadedModules(handles);
  const uint32_t candidates = KeepGInputCandidates(handles.data, listed);
  for (uint32_t i = 0; i < candidates; ++i) {
    if (TryGInputCandidate(handles.data[i])) return true;
  }
  return UseDummyPad();
}

IGInputPad* _GInput_SafeMode() {
  // Stands in for the outside pad: answers "no" to everything and refuses
  // every request, so the camera behaves as without a gamepad library.
  struct CDummyPad : IGInputPad {
    // Slot 0: the one instance is static, so it is never released, whatever the flags say.
    static void* CC_THISCALL Destroy(IGInputPad* self, uint32_t) { return self; }
    // Slots 1 and 2: "no".
    static uint8_t CC_THISCALL AnswerFalse(IGInputPad*) { return 0; }
    // Slot 3: no value.
    static int32_t CC_THISCALL AnswerNone(IGInputPad*) { return -1; }
    // Slots 4 and 5: not supported, said through the last error as well.
    static int32_t CC_THISCALL Refuse(IGInputPad*, int32_t, void*) {
      SetLastError(win::kErrorNotSupported);
      return -1;
    }
  };
  static constexpr IGInputPadOps kDummyOps = {
      &CDummyPad::Destroy,    &CDummyPad::AnswerFalse, &CDummyPad::AnswerFalse,
      &CDummyPad::AnswerNone, &CDummyPad::Refuse,      &CDummyPad::Refuse,
  };
  // Constant-initialised: no first-call race, nothing to run at exit.
  static CDummyPad dummyPad{{&kDummyOps}};
  return &dummyPad;
}

int32_t RequestGInputSettings() {
  gInputSettings.recordSize = kGInputSettingsSize;
  return gInputPad->RequestData(kGInputRequestSettings, &gInputSettings);
}

int32_t CC_CDECL RefreshGInputSettings() {
  return RequestGInputSettings();
}

int32_t RegisterGInputRefresh() {
  return gInputPad->RegisterHandler(kGInputHandlerSettingsChanged,
                                    reinterpret_cast<void*>(&RefreshGInputSettings));
}

void SetUpGInputPadOnce() {
  if (gInputSetupState != kGInputSetupNotTried) return;
  if (!BindGInputPad()) {
    gInputSetupState = kGInputSetupNotInUse;
    return;
  }
  RequestGInputSettings();
  RegisterGInputRefresh();
  gInputSetupState = kGInputSetupConfigured;
}

bool IsPadActiveInput() {
  if (gInputPad == nullptr) return false;  // asked before the pad was set up
  return gInputPad->IsPadActiveInput();
}

bool PadInvertsVertical() {
  return (gInputSettings.padFlags & kGInputInvertVerticalBit) != 0;
}

}  // namespace orvane
