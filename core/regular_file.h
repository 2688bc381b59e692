#pragma once
// Reading files found in folders the program doesn't control (addon folders,
// unpacked archives). Only regular files are opened: a FIFO would block the
// reader and a device file may act on being opened, so both are refused
// without opening them. Links are followed.
#include <filesystem>
#include <string>

#include "core/error.h"

namespace tarnwick::core {

// The whole content of a regular file. Anything else, or a failure, is an Io
// error carrying the path.
Result<std::string> read_regular_file(const std::filesystem::path& file);

// The SHA-256 digest (64 lower-case hexadecimal digits) of a regular file's
// content, read in pieces. Errors as for read_regular_file.
Result<std::string> hash_regular_file(const std::filesystem::path& file);

}  // namespace tarnwick::core
