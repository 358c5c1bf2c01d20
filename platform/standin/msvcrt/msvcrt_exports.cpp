// Our msvcrt.dll as PE images see it: every function and variable it exports, with its ordinal.
//
// What the shipped plug-ins import, and the common stdio, string, number and math functions a
// small change to them is likely to add. msvcrt.dll has many more; an image importing one we
// lack fails to load, naming it.
#include "platform/standin/builtin_dlls.h"
#include "platform/standin/msvcrt/msvcrt.h"

namespace standin::detail {

namespace {

// In name order; each row keeps its ordinal for good, new rows take the next free one.
// _iob and __mb_cur_max are variables: the import slot receives their address.
const BuiltinExport kMsvcrtExports[] = {
    {"___mb_cur_max_func", 1, reinterpret_cast<const void*>(&msvcrt::___mb_cur_max_func)},
    {"__iob_func", 2, reinterpret_cast<const void*>(&msvcrt::__iob_func)},
    {"__mb_cur_max", 3, reinterpret_cast<const void*>(&msvcrt::mbCurMax)},
    {"__setusermatherr", 4, reinterpret_cast<const void*>(&msvcrt::__setusermatherr)},
    {"_amsg_exit", 5, reinterpret_cast<const void*>(&msvcrt::_amsg_exit)},
    {"_close", 6, reinterpret_cast<const void*>(&msvcrt::_close)},
    {"_errno", 7, reinterpret_cast<const void*>(&msvcrt::_errno)},
    {"_fileno", 8, reinterpret_cast<const void*>(&msvcrt::_fileno)},
    {"_initterm", 9, reinterpret_cast<const void*>(&msvcrt::_initterm)},
    {"_iob", 10, reinterpret_cast<const void*>(&msvcrt::iob)},
    {"_lock", 11, reinterpret_cast<const void*>(&msvcrt::_lock)},
    {"_lseek", 12, reinterpret_cast<const void*>(&msvcrt::_lseek)},
    {"_onexit", 13, reinterpret_cast<const void*>(&msvcrt::_onexit)},
    {"_open", 14, reinterpret_cast<const void*>(&msvcrt::_open)},
    {"_read", 15, reinterpret_cast<const void*>(&msvcrt::_read)},
    {"_setmode", 16, reinterpret_cast<const void*>(&msvcrt::_setmode)},
    {"_snprintf", 17, reinterpret_cast<const void*>(&msvcrt::_snprintf)},
    {"_strdup", 18, reinterpret_cast<const void*>(&msvcrt::_strdup)},
    {"_stricmp", 19, reinterpret_cast<const void*>(&msvcrt::_stricmp)},
    {"_strnicmp", 20, reinterpret_cast<const void*>(&msvcrt::_strnicmp)},
    {"_unlock", 21, reinterpret_cast<const void*>(&msvcrt::_unlock)},
    {"_vsnprintf", 22, reinterpret_cast<const void*>(&msvcrt::_vsnprintf)},
    {"_write", 23, reinterpret_cast<const void*>(&msvcrt::_write)},
    {"abort", 24, reinterpret_cast<const void*>(&msvcrt::abort)},
    {"acos", 25, reinterpret_cast<const void*>(&msvcrt::acos)},
    {"asin", 26, reinterpret_cast<const void*>(&msvcrt::asin)},
    {"atan", 27, reinterpret_cast<const void*>(&msvcrt::atan)},
    {"atan2", 28, reinterpret_cast<const void*>(&msvcrt::atan2)},
    {"atexit", 29, reinterpret_cast<const void*>(&msvcrt::atexit)},
    {"atof", 30, reinterpret_cast<const void*>(&msvcrt::atof)},
    {"atoi", 31, reinterpret_cast<const void*>(&msvcrt::atoi)},
    {"atol", 32, reinterpret_cast<const void*>(&msvcrt::atol)},
    {"calloc", 33, reinterpret_cast<const void*>(&msvcrt::calloc)},
    {"ceil", 34, reinterpret_cast<const void*>(&msvcrt::ceil)},
    {"clearerr", 35, reinterpret_cast<const void*>(&msvcrt::clearerr)},
    {"cos", 36, reinterpret_cast<const void*>(&msvcrt::cos)},
    {"fabs", 37, reinterpret_cast<const void*>(&msvcrt::fabs)},
    {"fclose", 38, reinterpret_cast<const void*>(&msvcrt::fclose)},
    {"feof", 39, reinterpret_cast<const void*>(&msvcrt::feof)},
    {"ferror", 40, reinterpret_cast<const void*>(&msvcrt::ferror)},
    {"fflush", 41, reinterpret_cast<const void*>(&msvcrt::fflush)},
    {"fgetc", 42, reinterpret_cast<const void*>(&msvcrt::fgetc)},
    {"fgets", 43, reinterpret_cast<const void*>(&msvcrt::fgets)},
    {"floor", 44, reinterpret_cast<const void*>(&msvcrt::floor)},
    {"fopen", 45, reinterpret_cast<const void*>(&msvcrt::fopen)},
    {"fprintf", 46, reinterpret_cast<const void*>(&msvcrt::fprintf)},
    {"fputc", 47, reinterpret_cast<const void*>(&msvcrt::fputc)},
    {"fputs", 48, reinterpret_cast<const void*>(&msvcrt::fputs)},
    {"fread", 49, reinterpret_cast<const void*>(&msvcrt::fread)},
    {"free", 50, reinterpret_cast<const void*>(&msvcrt::free)},
    {"fseek", 51, reinterpret_cast<const void*>(&msvcrt::fseek)},
    {"ftell", 52, reinterpret_cast<const void*>(&msvcrt::ftell)},
    {"fwrite", 53, reinterpret_cast<const void*>(&msvcrt::fwrite)},
    {"isalnum", 54, reinterpret_cast<const void*>(&msvcrt::isalnum)},
    {"isalpha", 55, reinterpret_cast<const void*>(&msvcrt::isalpha)},
    {"isdigit", 56, reinterpret_cast<const void*>(&msvcrt::isdigit)},
    {"islower", 57, reinterpret_cast<const void*>(&msvcrt::islower)},
    {"isspace", 58, reinterpret_cast<const void*>(&msvcrt::isspace)},
    {"isupper", 59, reinterpret_cast<const void*>(&msvcrt::isupper)},
    {"isxdigit", 60, reinterpret_cast<const void*>(&msvcrt::isxdigit)},
    {"localeconv", 61, reinterpret_cast<const void*>(&msvcrt::localeconv)},
    {"malloc", 62, reinterpret_cast<const void*>(&msvcrt::malloc)},
    {"memchr", 63, reinterpret_cast<const void*>(&msvcrt::memchr)},
    {"memcmp", 64, reinterpret_cast<const void*>(&msvcrt::memcmp)},
    {"memcpy", 65, reinterpret_cast<const void*>(&msvcrt::memcpy)},
    {"memmove", 66, reinterpret_cast<const void*>(&msvcrt::memmove)},
    {"memset", 67, reinterpret_cast<const void*>(&msvcrt::memset)},
    {"printf", 68, reinterpret_cast<const void*>(&msvcrt::printf)},
    {"puts", 69, reinterpret_cast<const void*>(&msvcrt::puts)},
    {"realloc", 70, reinterpret_cast<const void*>(&msvcrt::realloc)},
    {"rewind", 71, reinterpret_cast<const void*>(&msvcrt::rewind)},
    {"setlocale", 72, reinterpret_cast<const void*>(&msvcrt::setlocale)},
    {"sin", 73, reinterpret_cast<const void*>(&msvcrt::sin)},
    {"sprintf", 74, reinterpret_cast<const void*>(&msvcrt::sprintf)},
    {"sqrt", 75, reinterpret_cast<const void*>(&msvcrt::sqrt)},
    {"strcat", 76, reinterpret_cast<const void*>(&msvcrt::strcat)},
    {"strchr", 77, reinterpret_cast<const void*>(&msvcrt::strchr)},
    {"strcmp", 78, reinterpret_cast<const void*>(&msvcrt::strcmp)},
    {"strcpy", 79, reinterpret_cast<const void*>(&msvcrt::strcpy)},
    {"strcspn", 80, reinterpret_cast<const void*>(&msvcrt::strcspn)},
    {"strerror", 81, reinterpret_cast<const void*>(&msvcrt::strerror)},
    {"strlen", 82, reinterpret_cast<const void*>(&msvcrt::strlen)},
    {"strncat", 83, reinterpret_cast<const void*>(&msvcrt::strncat)},
    {"strncmp", 84, reinterpret_cast<const void*>(&msvcrt::strncmp)},
    {"strncpy", 85, reinterpret_cast<const void*>(&msvcrt::strncpy)},
    {"strpbrk", 86, reinterpret_cast<const void*>(&msvcrt::strpbrk)},
    {"strrchr", 87, reinterpret_cast<const void*>(&msvcrt::strrchr)},
    {"strspn", 88, reinterpret_cast<const void*>(&msvcrt::strspn)},
    {"strstr", 89, reinterpret_cast<const void*>(&msvcrt::strstr)},
    {"strtod", 90, reinterpret_cast<const void*>(&msvcrt::strtod)},
    {"strtol", 91, reinterpret_cast<const void*>(&msvcrt::strtol)},
    {"strtoul", 92, reinterpret_cast<const void*>(&msvcrt::strtoul)},
    {"tan", 93, reinterpret_cast<const void*>(&msvcrt::tan)},
    {"tolower", 94, reinterpret_cast<const void*>(&msvcrt::tolower)},
    {"toupper", 95, reinterpret_cast<const void*>(&msvcrt::toupper)},
    {"ungetc", 96, reinterpret_cast<const void*>(&msvcrt::ungetc)},
    {"vfprintf", 97, reinterpret_cast<const void*>(&msvcrt::vfprintf)},
    {"vprintf", 98, reinterpret_cast<const void*>(&msvcrt::vprintf)},
    {"vsprintf", 99, reinterpret_cast<const void*>(&msvcrt::vsprintf)},
    {"wcschr", 100, reinterpret_cast<const void*>(&msvcrt::wcschr)},
    {"wcscmp", 101, reinterpret_cast<const void*>(&msvcrt::wcscmp)},
    {"wcscpy", 102, reinterpret_cast<const void*>(&msvcrt::wcscpy)},
    {"wcslen", 103, reinterpret_cast<const void*>(&msvcrt::wcslen)},
    {"wcsncmp", 104, reinterpret_cast<const void*>(&msvcrt::wcsncmp)},
};

}  // namespace

// Returns the one description of msvcrt.dll: its name paired with the export table above. The
// table has internal linkage, so this function is its only way out of this namespace block, and a
// row added there needs no change here. An ordinal is stored in its row and must not be worked out
// from the row's position. The two agree now, from 1 for ___mb_cur_max_func to 104 for wcsncmp,
// but a new function named between atan2 and atexit would go into that gap with ordinal 105, and
// each later row would then sit one place further down while keeping its old number.
const BuiltinDll& MsvcrtDll() {
  // Built on the first call and kept from then on; the language makes that first construction
  // happen once even when several threads arrive together. The table it is built from has static
  // storage, so its rows and the addresses in them stay valid for as long as the process runs, and
  // nothing has to be copied or freed by a caller. For iob and mbCurMax the row holds the address
  // of the variable itself, so an image that reads through its import slot sees later changes to
  // them, such as the standard streams being reset.
  static const BuiltinDll dll{"msvcrt.dll", kMsvcrtExports};
  // The same object goes out on each call, so callers may compare descriptions by address and keep
  // the reference without owning it.
  return dll;
}

}  // namespace standin::detail
