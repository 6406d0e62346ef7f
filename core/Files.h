// core/Files.h — files read within a bound, and files replaced without ever losing or exposing
// their former content: what the configuration file, the CSV and the PNG outputs share.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace qor {

enum class FileRead {
    Done,        // the whole file is in the bytes
    Unreadable,  // it cannot be opened or read: missing, protected, a folder...
    TooLarge,    // it holds more than the bound
};

// Reads the whole file into `bytes`, never reading more than maxBytes + 1 bytes, so that a
// device or an endless file (/dev/zero) ends at the bound. `bytes` is meaningful on Done only.
[[nodiscard]] FileRead ReadFileBounded(const std::string& path, std::size_t maxBytes, std::string& bytes);

// The message of every replacement that failed; a refused target adds " : " and the reason.
inline constexpr std::string_view WriteFailureText = "Pb Ecriture fichier";

// Writes one piece of a file; false when it could not.
using ChunkWriter = bool (*)(std::FILE* file, std::string_view chunk);
[[nodiscard]] bool WriteChunk(std::FILE* file, std::string_view chunk);

// Replaces the file with `bytes` without ever destroying its former content:
// - a symbolic link is followed (to its final target, which need not exist yet) and the target
//   is replaced, the link staying as it is;
// - a target that is not a regular file (folder, device, FIFO, socket) is refused with
//   "Pb Ecriture fichier : " and the reason; nothing is written;
// - the bytes go to a new file beside the target, created exclusively under a name with a
//   random part (TARGET.~XXXXXXXXXXXXXXXX), flushed and synced, then renamed over the target;
//   it carries the former file's permission bits (and its owner and group when the process
//   may set them) from its creation on; a new file gets the usual default (0666 less umask);
// - while that temporary exists, SIGINT, SIGTERM and SIGHUP remove it before the signal takes
//   its former course (an ignored signal stays ignored);
// - on any failure the temporary is removed, the former file is left as it was and the result
//   is "Pb Ecriture fichier".
// A hard link to the target is not kept: the target's name then designates the new file.
// Returns the message, empty on success. `write` is the seam tests use to make a write fail or
// pause midway.
[[nodiscard]] std::string ReplaceFileBytes(const std::string& fileName, std::string_view bytes,
                                           ChunkWriter write = WriteChunk);

}  // namespace qor
