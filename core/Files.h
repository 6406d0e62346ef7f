// core/Files.h — files read without blocking and within a bound, and files replaced without ever
// losing or exposing their former content: what every file the system reads or writes shares.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace qor {

enum class FileRead {
    Done,        // the whole file is in the bytes
    Unreadable,  // it cannot be opened or read: missing, protected...
    NotRegular,  // a folder, device, FIFO or socket: refused before a byte is read
    TooLarge,    // it holds more than the bound
};

// Every file the system reads is opened this way, so that no kind of file can hold a command
// up: the opening never waits (O_NONBLOCK: a FIFO without a writer, a device that waits for a
// carrier), the file is then checked to be a regular file, and only a regular file is read,
// until its end or the bound. Anything else is refused without reading: `reason` then says
// what it is, in the words of a refused save ("la source est un dossier", "la source est un
// peripherique", "la source est un tube nomme (FIFO)", "la source est une socket", "la source
// n'est pas un fichier ordinaire"); it is empty for any other result.

// Reads the whole regular file into `bytes`, never reading more than maxBytes + 1 bytes.
// `bytes` is meaningful on Done only.
[[nodiscard]] FileRead ReadFileBounded(const std::string& path, std::size_t maxBytes, std::string& bytes,
                                       std::string* reason = nullptr);

// Reads the regular file into the `room` bytes at `destination`: `length` is the number read,
// which equals `room` when the file holds room bytes or more (the caller gives one byte more
// than it accepts to tell a file that is too large). Never returns TooLarge.
[[nodiscard]] FileRead ReadFileInto(const std::string& path, char* destination, std::size_t room,
                                    std::size_t& length, std::string* reason = nullptr);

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
