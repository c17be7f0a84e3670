#pragma once

// File access that differs between systems, kept behind one set of calls: paths are UTF-8 text (on
// Windows converted to wide characters, so that any name opens; "\" and "/" both separate folders there),
// and files are C runtime descriptors read and written as bytes (binary mode on Windows). Failures return
// -1 with errno set, as the POSIX calls do, so that messages read alike everywhere.
#include <cstddef>
#include <filesystem>
#include <string>

namespace varnolt::platform {

// Opens an existing file for reading.
int OpenForReading(const std::string& path);
// Creates the file, or empties an existing one, for writing (permissions 0666 less the umask).
int CreateForWriting(const std::string& path);
// Opens an existing file (a device or a pipe) for writing, emptying it where that applies.
int OpenExistingForWriting(const std::string& path);

// One read or write of at most `size` bytes: the count done, or -1 with errno set. Interrupted calls are
// the caller's to repeat (errno EINTR).
std::ptrdiff_t ReadSome(int fd, char* data, std::size_t size);
std::ptrdiff_t WriteSome(int fd, const char* data, std::size_t size);
// Writes all `size` bytes, repeating partial and interrupted writes: true when every byte went out, false
// with errno set when a write failed.
bool WriteFully(int fd, const char* data, std::size_t size);
int CloseFile(int fd);

// The size of an open regular file that is not empty; 0 for anything else (a pipe, a device, an empty
// file), which is then read until its end.
std::size_t RegularFileSize(int fd);

// The path that the UTF-8 text names, and back.
std::filesystem::path PathFromText(const std::string& text);
std::string TextFromPath(const std::filesystem::path& path);

// The path of a file as the calls of the system take it (std::filesystem, file streams): on Windows the
// name of SystemName.
std::filesystem::path SystemPath(const std::string& text);

#ifdef _WIN32
// UTF-8 text as the wide characters of the Windows API, and back; bytes that are not UTF-8 become U+FFFD.
std::wstring WideFromText(const std::string& text);
std::string TextFromWide(const std::wstring& wide);

// The name to give the Windows API for a path: its wide characters, and for a path whose full form is
// longer than a folder's name may be without it (248 characters), that full form in the \\?\ notation,
// which the API takes up to 32,767 characters long whether or not the system allows long paths.
std::wstring SystemName(const std::string& text);
#endif

}  // namespace varnolt::platform
