#include "platform/standin/paths.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/standin/standin.h"
#include "platform/standin/text.h"

namespace standin {

namespace fs = std::filesystem;

namespace detail {

namespace {

// Whether the path names a regular file (following links), without throwing.
bool IsRegularFile(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

// Sorted names of the folder's entries, so that a choice among several case variants is stable.
std::vector<std::string> FolderEntryNames(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    names.push_back(it->path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The file of that name in the folder: the exact name first, then one that differs only in case.
std::string FindFileInFolder(const std::string& folder, const std::string& name) {
  if (folder.empty() || name.empty()) return {};
  const fs::path exact = fs::path(folder) / name;
  if (IsRegularFile(exact)) return exact.string();
  for (const std::string& entry : FolderEntryNames(folder)) {
    const fs::path candidate = fs::path(folder) / entry;
    if (EqualsIgnoringCase(entry, name) && IsRegularFile(candidate)) return candidate.string();
  }
  return {};
}

// The current folder, or empty when it cannot be read.
std::string CurrentFolder() {
  std::error_code error;
  const fs::path folder = fs::current_path(error);
  return error ? std::string() : folder.string();
}

}  // namespace

std::string WithDefaultExtension(const std::string& name) {
  const std::string last = LastComponent(name);
  if (last.empty()) return name;
  if (last.back() == '.') return name.substr(0, name.size() - 1);
  if (last.find('.') == std::string::npos) return name + ".dll";
  return name;
}

bool IsPathName(std::string_view name) {
  return name.find_first_of("\\/") != std::string::npos;
}

std::string LastComponent(std::string_view path) {
  const size_t separator = path.find_last_of("\\/");
  return std::string(separator == std::string::npos ? path : path.substr(separator + 1));
}

std::string AbsoluteLinuxPath(const std::string& path) {
  fs::path full(path);
  if (full.is_relative()) full = fs::path(CurrentFolder()) / full;
  std::string normal = full.lexically_normal().string();
  // "lexically_normal" keeps a trailing separator of a folder; paths here never want one.
  if (normal.size() > 1 && normal.back() == '/') normal.pop_back();
  return normal;
}

std::string FindPathIgnoringCase(const std::string& linuxPath) {
  fs::path found = fs::path(linuxPath).is_absolute() ? fs::path("/") : fs::path();
  for (const fs::path& component : fs::path(linuxPath).relative_path()) {
    const fs::path exact = found / component;
    std::error_code error;
    if (fs::exists(exact, error) || component == "." || component == "..") {
      found = exact;
      continue;
    }
    const std::string folder = found.empty() ? std::string(".") : found.string();
    const std::vector<std::string> names = FolderEntryNames(folder);
    auto variant = std::find_if(names.begin(), names.end(), [&](const std::string& name) {
      return EqualsIgnoringCase(name, component.string());
    });
    found /= variant != names.end() ? fs::path(*variant) : component;
  }
  return found.string();
}

std::string FindLibraryFile(const std::string& fileName, const std::string& programFolder) {
  if (IsPathName(fileName)) {
    const std::string linuxPath = ToLinuxPath(fileName);
    if (linuxPath.empty()) return {};
    const fs::path full(AbsoluteLinuxPath(linuxPath));
    return FindFileInFolder(full.parent_path().string(), full.filename().string());
  }
  for (const std::string& folder : {programFolder, CurrentFolder()}) {
    const std::string found = FindFileInFolder(folder, fileName);
    if (!found.empty()) return found;
  }
  return {};
}

}  // namespace detail

std::string ToWindowsPath(const std::string& linuxPath) {
  std::string path = "Z:" + detail::AbsoluteLinuxPath(linuxPath);
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

std::string ToLinuxPath(const std::string& windowsPath) {
  std::string path = windowsPath;
  std::replace(path.begin(), path.end(), '\\', '/');
  const bool hasDrive =
      path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]));
  if (!hasDrive) return path;
  // Only drive Z: stands for the Linux root; other drives have no Linux counterpart.
  if (std::toupper(static_cast<unsigned char>(path[0])) != 'Z') return {};
  path.erase(0, 2);
  return path.empty() ? "/" : path;
}

}  // namespace standin
