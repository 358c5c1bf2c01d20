// The PE/COFF records a 32-bit Windows image is made of, as Microsoft's PE format
// documentation lays them out. Plain little-endian structures, read with memcpy,
// so the parser builds on any host (the fuzz targets run it natively on x86_64).
#pragma once

#include <cstddef>
#include <cstdint>

namespace pe {

constexpr uint16_t kDosMagic = 0x5A4D;           // "MZ"
constexpr uint32_t kPeSignature = 0x00004550;    // "PE\0\0"
constexpr uint32_t kDosLfanewOffset = 0x3C;      // where the DOS header keeps the PE offset
constexpr uint16_t kMachineI386 = 0x014C;        // IMAGE_FILE_MACHINE_I386
constexpr uint16_t kOptionalMagicPe32 = 0x010B;  // IMAGE_NT_OPTIONAL_HDR32_MAGIC
constexpr uint16_t kOptionalMagicPe32Plus = 0x020B;

// IMAGE_FILE_HEADER.Characteristics
constexpr uint16_t kFileExecutableImage = 0x0002;
constexpr uint16_t kFileRelocsStripped = 0x0001;
constexpr uint16_t kFileDll = 0x2000;

// IMAGE_SECTION_HEADER.Characteristics
constexpr uint32_t kSectionUninitializedData = 0x00000080;
constexpr uint32_t kSectionMemExecute = 0x20000000;
constexpr uint32_t kSectionMemRead = 0x40000000;
constexpr uint32_t kSectionMemWrite = 0x80000000;

// Data directory indices.
constexpr int kDirectoryExport = 0;
constexpr int kDirectoryImport = 1;
constexpr int kDirectoryResource = 2;
constexpr int kDirectoryBaseReloc = 5;
constexpr int kDirectoryDebug = 6;
constexpr int kDirectoryTls = 9;
constexpr int kDirectoryCount = 16;

// Base relocation types of an i386 image.
constexpr uint16_t kRelocAbsolute = 0;  // padding, nothing to do
constexpr uint16_t kRelocHigh = 1;      // high 16 bits of a 32-bit address
constexpr uint16_t kRelocLow = 2;       // low 16 bits
constexpr uint16_t kRelocHighLow = 3;   // the whole 32-bit address

// An import lookup entry with this bit names an ordinal in its low 16 bits.
constexpr uint32_t kImportByOrdinal = 0x80000000;

struct FileHeader {
  uint16_t machine;
  uint16_t numberOfSections;
  uint32_t timeDateStamp;
  uint32_t pointerToSymbolTable;
  uint32_t numberOfSymbols;
  uint16_t sizeOfOptionalHeader;
  uint16_t characteristics;
};
static_assert(sizeof(FileHeader) == 20);

struct DataDirectory {
  uint32_t virtualAddress;
  uint32_t size;
};
static_assert(sizeof(DataDirectory) == 8);

// IMAGE_OPTIONAL_HEADER32 without its data directories (which may be fewer than 16).
struct OptionalHeader32 {
  uint16_t magic;
  uint8_t majorLinkerVersion;
  uint8_t minorLinkerVersion;
  uint32_t sizeOfCode;
  uint32_t sizeOfInitializedData;
  uint32_t sizeOfUninitializedData;
  uint32_t addressOfEntryPoint;
  uint32_t baseOfCode;
  uint32_t baseOfData;
  uint32_t imageBase;
  uint32_t sectionAlignment;
  uint32_t fileAlignment;
  uint16_t majorOperatingSystemVersion;
  uint16_t minorOperatingSystemVersion;
  uint16_t majorImageVersion;
  uint16_t minorImageVersion;
  uint16_t majorSubsystemVersion;
  uint16_t minorSubsystemVersion;
  uint32_t win32VersionValue;
  uint32_t sizeOfImage;
  uint32_t sizeOfHeaders;
  uint32_t checkSum;
  uint16_t subsystem;
  uint16_t dllCharacteristics;
  uint32_t sizeOfStackReserve;
  uint32_t sizeOfStackCommit;
  uint32_t sizeOfHeapReserve;
  uint32_t sizeOfHeapCommit;
  uint32_t loaderFlags;
  uint32_t numberOfRvaAndSizes;
};
static_assert(sizeof(OptionalHeader32) == 96);

struct SectionHeader {
  char name[8];
  uint32_t virtualSize;
  uint32_t virtualAddress;
  uint32_t sizeOfRawData;
  uint32_t pointerToRawData;
  uint32_t pointerToRelocations;
  uint32_t pointerToLinenumbers;
  uint16_t numberOfRelocations;
  uint16_t numberOfLinenumbers;
  uint32_t characteristics;
};
static_assert(sizeof(SectionHeader) == 40);

struct ImportDescriptor {
  uint32_t originalFirstThunk;  // the import lookup table
  uint32_t timeDateStamp;
  uint32_t forwarderChain;
  uint32_t name;
  uint32_t firstThunk;  // the import address table the loader fills
};
static_assert(sizeof(ImportDescriptor) == 20);

struct ExportDirectory {
  uint32_t characteristics;
  uint32_t timeDateStamp;
  uint16_t majorVersion;
  uint16_t minorVersion;
  uint32_t name;
  uint32_t base;
  uint32_t numberOfFunctions;
  uint32_t numberOfNames;
  uint32_t addressOfFunctions;
  uint32_t addressOfNames;
  uint32_t addressOfNameOrdinals;
};
static_assert(sizeof(ExportDirectory) == 40);

struct BaseRelocationBlock {
  uint32_t pageRva;
  uint32_t blockSize;  // this header included
};
static_assert(sizeof(BaseRelocationBlock) == 8);

// IMAGE_TLS_DIRECTORY32: its addresses are virtual addresses at the preferred base.
struct TlsDirectory32 {
  uint32_t startAddressOfRawData;
  uint32_t endAddressOfRawData;
  uint32_t addressOfIndex;
  uint32_t addressOfCallBacks;
  uint32_t sizeOfZeroFill;
  uint32_t characteristics;
};
static_assert(sizeof(TlsDirectory32) == 24);

// IMAGE_DEBUG_DIRECTORY: one entry of the debug directory, whose data lies at a file offset.
struct DebugDirectoryEntry {
  uint32_t characteristics;
  uint32_t timeDateStamp;
  uint16_t majorVersion;
  uint16_t minorVersion;
  uint32_t type;
  uint32_t sizeOfData;
  uint32_t addressOfRawData;
  uint32_t pointerToRawData;
};
static_assert(sizeof(DebugDirectoryEntry) == 28);
constexpr uint32_t kDebugTypeCodeView = 2;  // IMAGE_DEBUG_TYPE_CODEVIEW
// A CodeView record of the PDB 7.0 form: "RSDS", a 16-byte GUID and a 4-byte age, then a name.
constexpr uint32_t kCodeViewRsdsSignature = 0x53445352;
constexpr uint32_t kCodeViewIdSize = 20;  // the GUID and the age: the record's id

// One record of the COFF symbol table (18 bytes, unaligned in the file).
constexpr size_t kCoffSymbolSize = 18;
constexpr uint8_t kStorageClassExternal = 2;
constexpr uint8_t kStorageClassStatic = 3;

// IMAGE_RESOURCE_DIRECTORY: a level of the resource tree (type, name, language), followed by its
// named entries and then its entries by ID.
struct ResourceDirectory {
  uint32_t characteristics;
  uint32_t timeDateStamp;
  uint16_t majorVersion;
  uint16_t minorVersion;
  uint16_t numberOfNamedEntries;
  uint16_t numberOfIdEntries;
};
static_assert(sizeof(ResourceDirectory) == 16);

// IMAGE_RESOURCE_DIRECTORY_ENTRY. Offsets count from the start of the resource directory.
struct ResourceDirectoryEntry {
  uint32_t nameOrId;      // an ID unless the high bit is set (then a name's offset)
  uint32_t offsetToData;  // a subdirectory when the high bit is set, else a data entry
};
static_assert(sizeof(ResourceDirectoryEntry) == 8);
constexpr uint32_t kResourceHighBit = 0x80000000;

// IMAGE_RESOURCE_DATA_ENTRY: where a resource's bytes lie (an RVA, not a directory offset).
struct ResourceDataEntry {
  uint32_t dataRva;
  uint32_t size;
  uint32_t codePage;
  uint32_t reserved;
};
static_assert(sizeof(ResourceDataEntry) == 16);

constexpr uint32_t kResourceTypeVersion = 16;  // RT_VERSION

// VS_FIXEDFILEINFO, the value of a VS_VERSIONINFO block.
struct FixedFileInfo {
  uint32_t signature;  // kFixedFileInfoSignature
  uint32_t structVersion;
  uint32_t fileVersionMs;  // major << 16 | minor
  uint32_t fileVersionLs;  // patch << 16 | build
  uint32_t productVersionMs;
  uint32_t productVersionLs;
  uint32_t fileFlagsMask;
  uint32_t fileFlags;
  uint32_t fileOs;
  uint32_t fileType;
  uint32_t fileSubtype;
  uint32_t fileDateMs;
  uint32_t fileDateLs;
};
static_assert(sizeof(FixedFileInfo) == 52);
constexpr uint32_t kFixedFileInfoSignature = 0xFEEF04BD;

}  // namespace pe
