// File names and paths as Windows spells them, and where a library name leads.
#pragma once

#include <string>
#include <string_view>

namespace standin::detail {

// The name with Windows's default library extension: ".dll" added when the last
// component has no ".", and a trailing "." (which means "no extension") removed.
std::string WithDefaultExtension(const std::string& name);

// Whether a library name is a path (holds a separator) rather than a bare file name.
bool IsPathName(std::string_view name);

// The last component of a Windows or Linux path.
std::string LastComponent(std::string_view path);

// An absolute, lexically normal Linux path; a relative one is taken from the current folder.
std::string AbsoluteLinuxPath(const std::string& path);

// A Linux path with each component that exists in another case spelled as on disk (the exact
// spelling first), as Windows finds files whatever the case; components that do not exist stay
// as given, so a file about to be created keeps its name.
std::string FindPathIgnoringCase(const std::string& linuxPath);

// The file a library name (extension included) leads to, or empty when there is none: a path
// as given, a bare name in the program folder and then in the current folder.
std::string FindLibraryFile(const std::string& fileName, const std::string& programFolder);

}  // namespace standin::detail
