// The symbols of a stripped PE file, from the symbol file the same link wrote: the shipped files
// keep no COFF symbol table, so the names of their functions and globals live in NAME.debug
// (objcopy --only-keep-debug of the linked file: its headers, its symbol table and its debug
// sections, without the sections' bytes).
//
// Portable like pe_headers.h: it reads files and maps nothing, so a Windows program can share it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "pe/pe_headers.h"
#include "pe/pe_symbols.h"

namespace pe {

// The places a PE file's symbol file may lie, in the order they are tried: NAME.debug beside the
// file (where a copy of the file takes its symbols along), then in the `symbols` folder beside
// the file's folder (where the Windows build puts them, out of the way of bin/).
std::vector<std::filesystem::path> SymbolFilePlaces(const std::filesystem::path& file);

// Whether a symbol file comes from the link that made an image: the same base, entry point and
// sections (name, RVA and size, in order) before the debug sections it adds.
bool SymbolFileFits(const Headers& image, const Headers& symbolFile);

// The build id a PE file carries (the GUID and age of the CodeView record in its debug
// directory, which the link derives from the file's content and the symbol file keeps); empty
// when it has none.
std::vector<uint8_t> BuildIdOf(std::span<const uint8_t> file, const Headers& headers);

// The first place that holds a symbol file fitting the image and, where the image carries a
// build id, carrying the same (another build of the same layout would name wrong symbols), or
// an empty path.
std::filesystem::path FindSymbolFile(const std::filesystem::path& file, const Headers& image);

// The symbol file a stripped PE file takes its symbols from: empty when the file keeps its own
// symbol table, is no PE file, or no symbol file fits it. A copy of the file takes this along.
std::filesystem::path SymbolFileOf(const std::filesystem::path& file);

// Why a PE file's symbols cannot be had, for a message: it keeps no symbol table of its own and
// no symbol file of its build lies in any of the places looked in, which it names. Empty when
// the file has symbols, or is no PE file.
std::string MissingSymbolFile(const std::filesystem::path& file);

// A PE file's symbols: its own COFF symbol table, else that of its symbol file; none when it
// has neither (or either cannot be read).
std::vector<CoffSymbol> ReadSymbolsOf(const std::filesystem::path& file);

}  // namespace pe
