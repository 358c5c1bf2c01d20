/*
 * Writes the host image out as a two-section PE file in the temporary folder and maps that file at
 * the addresses the image occupied. MapAsProgramFile copies the image's bytes behind freshly built
 * headers, creates the file and its section object, and only then releases the private memory and
 * maps the view. One static record holds the handles and the range, so one mapping is tracked at a
 * time and UnmapProgramFile has to come before another MapAsProgramFile.
 */
#include "host_sim/platform/windows/program_file_mapping.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "host_sim/platform/windows/windows_support.h"

namespace hostsim::platform {

namespace {

struct ProgramFileImage {
  bool mapped = false;
  uint32_t base = 0;
  uint32_t end = 0;
  HANDLE file = INVALID_HANDLE_VALUE;
  HANDLE section = nullptr;
  std::string path;
};

ProgramFileImage& ProgramFile() {
  static ProgramFileImage image;
  return image;
}

IMAGE_SECTION_HEADER SectionHeader(const char* name, uint32_t base, uint32_t begin, uint32_t end,
                                   DWORD characteristics) {
  // Zero initialisation pads the name, which must fit the field's eight bytes and needs no
  // terminator when it fills them.
  IMAGE_SECTION_HEADER section{};
  std::memcpy(section.Name, name, std::strlen(name));
  section.Misc.VirtualSize = end - begin;
  // With base 0x400000 and begin 0x401000, both this address and the file offset come out as
  // 0x1000.
  section.VirtualAddress = begin - base;
  section.SizeOfRawData = end - begin;
  section.PointerToRawData = begin - base;  // file offsets match addresses: one alignment
  section.Characteristics = characteristics;
  return section;
}

// The program file of an image at [base, end): headers in the first page, then one code section
// [codeBegin, codeEnd) and one data section up to the end, each carrying the write flag, with
// the bytes the image holds now.
std::vector<uint8_t> ProgramFileBytes(uint32_t base, uint32_t codeBegin, uint32_t codeEnd,
                                      uint32_t end) {
  std::vector<uint8_t> file(static_cast<const uint8_t*>(PointerTo(base)),
                            static_cast<const uint8_t*>(PointerTo(end)));
  // The image's own bytes before the code are dropped, so this area holds zeros apart from the
  // headers copied in at the end.
  std::fill(file.begin(), file.begin() + (codeBegin - base), 0);
  IMAGE_DOS_HEADER dos{};
  dos.e_magic = IMAGE_DOS_SIGNATURE;
  // The NT headers follow the 64-byte DOS header directly. With their 248 bytes and two 40-byte
  // section headers the total is 392 bytes, which must fit below codeBegin.
  dos.e_lfanew = sizeof dos;
  IMAGE_NT_HEADERS32 nt{};
  nt.Signature = IMAGE_NT_SIGNATURE;
  nt.FileHeader.Machine = IMAGE_FILE_MACHINE_I386;
  nt.FileHeader.NumberOfSections = 2;
  nt.FileHeader.SizeOfOptionalHeader = sizeof nt.OptionalHeader;
  // With relocations stripped the loader cannot move the image, so ImageBase has to be the address
  // it is mapped at.
  nt.FileHeader.Characteristics =
      IMAGE_FILE_EXECUTABLE_IMAGE | IMAGE_FILE_32BIT_MACHINE | IMAGE_FILE_RELOCS_STRIPPED;
  IMAGE_OPTIONAL_HEADER32& optional = nt.OptionalHeader;
  optional.Magic = IMAGE_NT_OPTIONAL_HDR32_MAGIC;
  optional.ImageBase = base;
  // Equal alignments let the copied memory serve as the file's layout unchanged; codeBegin and
  // codeEnd must therefore lie a whole number of pages from base.
  optional.SectionAlignment = kPage;
  optional.FileAlignment = kPage;
  optional.MajorOperatingSystemVersion = 4;
  optional.MajorSubsystemVersion = 4;
  optional.SizeOfImage = end - base;
  optional.SizeOfHeaders = codeBegin - base;
  optional.BaseOfCode = codeBegin - base;
  optional.SizeOfCode = codeEnd - codeBegin;
  optional.Subsystem = IMAGE_SUBSYSTEM_WINDOWS_CUI;
  optional.SizeOfStackReserve = 0x100000;
  optional.SizeOfStackCommit = kPage;
  optional.SizeOfHeapReserve = 0x100000;
  optional.SizeOfHeapCommit = kPage;
  optional.NumberOfRvaAndSizes = IMAGE_NUMBEROF_DIRECTORY_ENTRIES;
  const IMAGE_SECTION_HEADER sections[2] = {
      SectionHeader(
          ".text", base, codeBegin, codeEnd,
          IMAGE_SCN_CNT_CODE | IMAGE_SCN_MEM_EXECUTE | IMAGE_SCN_MEM_READ | IMAGE_SCN_MEM_WRITE),
      SectionHeader(".data", base, codeEnd, end,
                    IMAGE_SCN_CNT_INITIALIZED_DATA | IMAGE_SCN_MEM_READ | IMAGE_SCN_MEM_WRITE)};
  std::memcpy(file.data(), &dos, sizeof dos);
  std::memcpy(file.data() + sizeof dos, &nt, sizeof nt);
  std::memcpy(file.data() + sizeof dos + sizeof nt, sections, sizeof sections);
  return file;
}

// A file of its own in the temporary folder.
std::string TemporaryFileName() {
  char folder[MAX_PATH];
  char path[MAX_PATH];
  // Given 0 as its number, GetTempFileNameA creates an empty file to claim the name;
  // MapAsProgramFile then overwrites it through CREATE_ALWAYS.
  if (GetTempPathA(MAX_PATH, folder) == 0 || GetTempFileNameA(folder, "hst", 0, path) == 0) {
    throw std::runtime_error("cannot make a temporary file for the host's program file: " +
                             SystemMessage(GetLastError()));
  }
  return path;
}

}  // namespace

void MapAsProgramFile(uint32_t base, uint32_t end, uint32_t codeBegin, uint32_t codeEnd) {
  ProgramFileImage& image = ProgramFile();
  const std::vector<uint8_t> bytes = ProgramFileBytes(base, codeBegin, codeEnd, end);
  image.path = TemporaryFileName();
  // Delete-on-close ties the file's life to this handle, so the handle is kept in the record
  // instead of being closed after the write.
  image.file =
      CreateFileA(image.path.c_str(), GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE, 0, nullptr,
                  CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  DWORD written = 0;
  if (image.file == INVALID_HANDLE_VALUE ||
      !WriteFile(image.file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
      written != bytes.size()) {
    throw std::runtime_error("cannot write the host's program file " + image.path + ": " +
                             SystemMessage(GetLastError()));
  }
  // SEC_IMAGE has the system lay the file out by its section headers and take page protections
  // from their flags, so it fails unless the headers form a valid image.
  image.section =
      CreateFileMappingA(image.file, nullptr, PAGE_EXECUTE_READ | SEC_IMAGE, 0, 0, nullptr);
  if (image.section == nullptr) {
    throw std::runtime_error("cannot map the host's program file as an image: " +
                             SystemMessage(GetLastError()));
  }
  // The view needs these addresses free. MEM_RELEASE with size 0 gives up a whole reservation, so
  // base must be where it starts.
  VirtualFree(PointerTo(base), 0, MEM_RELEASE);
  void* view =
      MapViewOfFileEx(image.section, FILE_MAP_READ | FILE_MAP_EXECUTE, 0, 0, 0, PointerTo(base));
  if (view != PointerTo(base)) {
    throw std::runtime_error("cannot map the host's program file at " + Hex(base) + ": " +
                             SystemMessage(GetLastError()));
  }
  // Set once the view is in place, so the queries below never report a mapping that failed
  // halfway.
  image.mapped = true;
  image.base = base;
  image.end = end;
}

bool IsProgramFileAt(uint32_t base) {
  return ProgramFile().mapped && ProgramFile().base == base;
}

bool ProgramFileMapped() {
  return ProgramFile().mapped;
}

// Does nothing when no view is mapped, so a repeated call is harmless. The private memory is not
// put back: the range is left free.
void UnmapProgramFile() {
  ProgramFileImage& image = ProgramFile();
  if (!image.mapped) return;
  UnmapViewOfFile(PointerTo(image.base));
  CloseHandle(image.section);
  CloseHandle(image.file);  // deletes it
  image = ProgramFileImage{};
}

}  // namespace hostsim::platform
