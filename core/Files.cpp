// core/Files.cpp — bounded reading, and replacement through an exclusive temporary beside the
// target that signals clean up.
#include "core/Files.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <iterator>
#include <random>

#if __has_include(<unistd.h>)
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#define QOR_POSIX_FILES 1
#else
#include <filesystem>
#include <system_error>
#endif

namespace qor {
namespace {

constexpr std::size_t ReadPieceBytes = std::size_t{64} * 1024;
// Size of the pieces a replacement writes.
constexpr std::size_t ChunkBytes = std::size_t{64} * 1024;
// Fresh random names tried before giving up; a clash is already most unlikely.
constexpr int NameAttempts = 16;
// A temporary's name keeps at most this much of the target's, so that with ".~" and the random
// part it stays within the 255 bytes of a file name.
constexpr std::size_t KeptNameBytes = 200;

std::string PlainFailure() {
    return std::string(WriteFailureText);
}

// 16 hexadecimal digits, different from one call to the next and from one process to another.
std::string RandomPart() {
    static std::uint64_t calls = 0;
    std::uint64_t value = 0;
    try {
        std::random_device device;
        value = (static_cast<std::uint64_t>(device()) << 32) ^ device();
    } catch (...) {
        // No entropy source: the clock and the call count below still vary.
    }
    const auto now = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    value ^= (now + ++calls) * 0x9E3779B97F4A7C15ULL;
#ifdef QOR_POSIX_FILES
    value ^= static_cast<std::uint64_t>(getpid()) << 48;
#endif
    static const char* const hex = "0123456789abcdef";
    std::string text(16, '0');
    for (char& c : text) {
        c = hex[value & 0xF];
        value >>= 4;
    }
    return text;
}

#ifdef QOR_POSIX_FILES

constexpr int MaxLinkHops = 40;

std::string Refusal(std::string_view reason) {
    return PlainFailure() + " : " + std::string(reason) + ", rien n'est ecrit";
}

// Why a target of this type cannot be replaced by a file; empty for a regular file.
std::string TypeRefusal(mode_t mode) {
    if (S_ISREG(mode)) return {};
    if (S_ISDIR(mode)) return Refusal("la destination est un dossier");
    if (S_ISCHR(mode) || S_ISBLK(mode)) return Refusal("la destination est un peripherique");
    if (S_ISFIFO(mode)) return Refusal("la destination est un tube nomme (FIFO)");
    if (S_ISSOCK(mode)) return Refusal("la destination est une socket");
    return Refusal("la destination n'est pas un fichier ordinaire");
}

// Follows the symbolic links from `name` to the file they designate in the end. On success
// `target` is its path and `exists` tells whether it is there (then `info` describes it).
std::string ResolveTarget(const std::string& name, std::string& target, bool& exists, struct stat& info) {
    target = name;
    for (int hop = 0;; ++hop) {
        if (lstat(target.c_str(), &info) != 0) {
            if (errno != ENOENT) return PlainFailure();
            exists = false;
            return {};
        }
        if (!S_ISLNK(info.st_mode)) break;
        if (hop == MaxLinkHops) return Refusal("trop de liens symboliques");
        char link[4096];
        const ssize_t length = readlink(target.c_str(), link, sizeof link);
        if (length <= 0 || static_cast<std::size_t>(length) >= sizeof link) return PlainFailure();
        const std::string designated(link, static_cast<std::size_t>(length));
        if (designated.front() == '/') {
            target = designated;
        } else {
            // Relative to the folder that holds the link.
            const std::size_t slash = target.rfind('/');
            target = (slash == std::string::npos ? std::string() : target.substr(0, slash + 1)) + designated;
        }
    }
    exists = true;
    return TypeRefusal(info.st_mode);
}

// The temporary of the replacement in progress, for the signal handler.
constexpr int CleanedSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr std::size_t CleanedSignalCount = std::size(CleanedSignals);
char registeredPath[4096];
std::atomic<bool> pathRegistered{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler reads the flag");
struct sigaction formerActions[CleanedSignalCount];

// Async-signal-safe only: removes the temporary, gives the signal back its former action and
// raises it again, so that it ends the process (or reaches the former handler) as it would have.
void RemoveTemporaryAndReraise(int signal) {
    const int savedErrno = errno;
    if (pathRegistered.exchange(false)) unlink(registeredPath);
    for (std::size_t i = 0; i < CleanedSignalCount; ++i) {
        if (CleanedSignals[i] == signal) sigaction(signal, &formerActions[i], nullptr);
    }
    raise(signal);
    errno = savedErrno;
}

// For the lifetime of one replacement: the handler in place of each signal's action (not of an
// ignored one), and the temporary registered from its creation until it is renamed or removed.
class TemporaryGuard {
public:
    TemporaryGuard() {
        for (std::size_t i = 0; i < CleanedSignalCount; ++i) {
            installed[i] = false;
            if (sigaction(CleanedSignals[i], nullptr, &formerActions[i]) != 0) continue;
            if ((formerActions[i].sa_flags & SA_SIGINFO) == 0 && formerActions[i].sa_handler == SIG_IGN) {
                continue;
            }
            struct sigaction action {};
            action.sa_handler = RemoveTemporaryAndReraise;
            sigemptyset(&action.sa_mask);
            for (const int other : CleanedSignals) sigaddset(&action.sa_mask, other);
            installed[i] = sigaction(CleanedSignals[i], &action, nullptr) == 0;
        }
    }
    ~TemporaryGuard() {
        Forget();
        for (std::size_t i = 0; i < CleanedSignalCount; ++i) {
            if (installed[i]) sigaction(CleanedSignals[i], &formerActions[i], nullptr);
        }
    }
    TemporaryGuard(const TemporaryGuard&) = delete;
    TemporaryGuard& operator=(const TemporaryGuard&) = delete;

    // Creates `path` exclusively and registers it, with the signals held back in between so
    // that no signal finds the file created and not registered. The descriptor, or -1 (errno).
    int Create(const std::string& path, mode_t mode) {
        if (path.size() >= sizeof registeredPath) {
            errno = ENAMETOOLONG;
            return -1;
        }
        sigset_t held;
        sigset_t former;
        sigemptyset(&held);
        for (const int signal : CleanedSignals) sigaddset(&held, signal);
        pthread_sigmask(SIG_BLOCK, &held, &former);
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        const int openErrno = errno;
        if (fd >= 0) {
            std::memcpy(registeredPath, path.c_str(), path.size() + 1);
            pathRegistered.store(true);
        }
        pthread_sigmask(SIG_SETMASK, &former, nullptr);
        errno = openErrno;
        return fd;
    }
    // The temporary is renamed or removed: a signal has nothing left to clean.
    void Forget() { pathRegistered.store(false); }

private:
    bool installed[CleanedSignalCount];
};

// The new file takes the former one's owner and group when the process may set them, then its
// permission bits (a change of owner may clear the set-id bits, so the mode comes last).
void TakeOwnerAndMode(int fd, const struct stat& former) {
    struct stat now {};
    if (fstat(fd, &now) == 0 && (now.st_uid != former.st_uid || now.st_gid != former.st_gid)) {
        if (fchown(fd, former.st_uid, former.st_gid) != 0) {
            (void)fchown(fd, static_cast<uid_t>(-1), former.st_gid);
        }
    }
    (void)fchmod(fd, former.st_mode & 07777);
}

#endif

}  // namespace

namespace {

#ifdef QOR_POSIX_FILES

// Why a source of this type is not read; empty for a regular file.
std::string SourceRefusal(mode_t mode) {
    if (S_ISREG(mode)) return {};
    if (S_ISDIR(mode)) return "la source est un dossier";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "la source est un peripherique";
    if (S_ISFIFO(mode)) return "la source est un tube nomme (FIFO)";
    if (S_ISSOCK(mode)) return "la source est une socket";
    return "la source n'est pas un fichier ordinaire";
}

// A regular file opened for reading, or the reason it is not.
class SourceFile {
public:
    SourceFile(const std::string& path, std::string* reason) {
        // O_NONBLOCK: opening a FIFO without a writer, or a device, returns at once.
        const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        struct stat info {};
        if (fd < 0) {
            // A socket cannot be opened at all (ENXIO): say what it is all the same.
            if (stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) Refuse(info.st_mode, reason);
            return;
        }
        if (fstat(fd, &info) != 0) {
            close(fd);
            return;
        }
        if (!S_ISREG(info.st_mode)) {
            close(fd);
            Refuse(info.st_mode, reason);
            return;
        }
        // A regular file never waits; reads then behave as usual.
        const int flags = fcntl(fd, F_GETFL);
        if (flags == -1 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == -1) {
            close(fd);
            return;
        }
        fd_ = fd;
    }
    ~SourceFile() {
        if (fd_ >= 0) close(fd_);
    }
    SourceFile(const SourceFile&) = delete;
    SourceFile& operator=(const SourceFile&) = delete;

    // Done when it is open; the refusal or Unreadable otherwise.
    [[nodiscard]] FileRead Opened() const { return fd_ >= 0 ? FileRead::Done : failure_; }

    // Up to `wanted` bytes at `to`; the count (0 at the end), or -1 on an error.
    [[nodiscard]] long Read(char* to, std::size_t wanted) const {
        for (;;) {
            const ssize_t got = read(fd_, to, wanted);
            if (got >= 0) return static_cast<long>(got);
            if (errno != EINTR) return -1;
        }
    }

private:
    void Refuse(mode_t mode, std::string* reason) {
        failure_ = FileRead::NotRegular;
        if (reason != nullptr) *reason = SourceRefusal(mode);
    }

    int fd_ = -1;
    FileRead failure_ = FileRead::Unreadable;
};

#else

class SourceFile {
public:
    SourceFile(const std::string& path, std::string* reason) {
        std::error_code error;
        const std::filesystem::file_status status = std::filesystem::status(path, error);
        if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
            failure_ = FileRead::NotRegular;
            if (reason != nullptr) {
                *reason = std::filesystem::is_directory(status) ? "la source est un dossier"
                                                                : "la source n'est pas un fichier ordinaire";
            }
            return;
        }
        file_ = std::fopen(path.c_str(), "rb");
    }
    ~SourceFile() {
        if (file_ != nullptr) std::fclose(file_);
    }
    SourceFile(const SourceFile&) = delete;
    SourceFile& operator=(const SourceFile&) = delete;

    [[nodiscard]] FileRead Opened() const { return file_ != nullptr ? FileRead::Done : failure_; }

    [[nodiscard]] long Read(char* to, std::size_t wanted) const {
        const std::size_t got = std::fread(to, 1, wanted, file_);
        if (got < wanted && std::ferror(file_) != 0) return -1;
        return static_cast<long>(got);
    }

private:
    std::FILE* file_ = nullptr;
    FileRead failure_ = FileRead::Unreadable;
};

#endif

}  // namespace

FileRead ReadFileBounded(const std::string& path, std::size_t maxBytes, std::string& bytes,
                         std::string* reason) {
    bytes.clear();
    if (reason != nullptr) reason->clear();
    const SourceFile file(path, reason);
    if (const FileRead opened = file.Opened(); opened != FileRead::Done) return opened;
    // One byte beyond the bound tells a file that is too large.
    const std::size_t room = maxBytes + 1;
    while (bytes.size() < room) {
        const std::size_t before = bytes.size();
        const std::size_t wanted = std::min(ReadPieceBytes, room - before);
        bytes.resize(before + wanted);
        const long got = file.Read(bytes.data() + before, wanted);
        if (got < 0) {
            bytes.clear();
            return FileRead::Unreadable;
        }
        bytes.resize(before + static_cast<std::size_t>(got));
        if (got == 0) break;
    }
    return bytes.size() > maxBytes ? FileRead::TooLarge : FileRead::Done;
}

FileRead ReadFileInto(const std::string& path, char* destination, std::size_t room, std::size_t& length,
                      std::string* reason) {
    length = 0;
    if (reason != nullptr) reason->clear();
    const SourceFile file(path, reason);
    if (const FileRead opened = file.Opened(); opened != FileRead::Done) return opened;
    while (length < room) {
        const long got = file.Read(destination + length, room - length);
        if (got < 0) {
            length = 0;
            return FileRead::Unreadable;
        }
        if (got == 0) break;
        length += static_cast<std::size_t>(got);
    }
    return FileRead::Done;
}

bool WriteChunk(std::FILE* file, std::string_view chunk) {
    return std::fwrite(chunk.data(), 1, chunk.size(), file) == chunk.size();
}

#ifdef QOR_POSIX_FILES

std::string ReplaceFileBytes(const std::string& fileName, std::string_view bytes, ChunkWriter write) {
    if (fileName.empty()) return PlainFailure();
    std::string target;
    bool exists = false;
    struct stat former {};
    if (std::string refusal = ResolveTarget(fileName, target, exists, former); !refusal.empty()) {
        return refusal;
    }
    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string kept = target.substr(folder.size(), KeptNameBytes);

    TemporaryGuard guard;
    // Until it has the former file's owner and mode, only the process's user may read it.
    const mode_t creationMode = exists ? S_IRUSR | S_IWUSR : 0666;
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < NameAttempts && fd < 0; ++attempt) {
        temporary = folder + kept + ".~" + RandomPart();
        fd = guard.Create(temporary, creationMode);
        if (fd < 0 && errno != EEXIST) return PlainFailure();
    }
    if (fd < 0) return PlainFailure();
    if (exists) TakeOwnerAndMode(fd, former);

    std::FILE* file = fdopen(fd, "wb");
    bool ok = file != nullptr;
    if (file == nullptr) close(fd);
    for (std::size_t pos = 0; ok && pos < bytes.size(); pos += ChunkBytes) {
        ok = write(file, bytes.substr(pos, ChunkBytes));
    }
    if (file != nullptr) {
        // Data and metadata reach the disk before the rename makes the new file the target.
        ok = ok && std::fflush(file) == 0 && fsync(fileno(file)) == 0;
        ok = std::fclose(file) == 0 && ok;
    }
    ok = ok && std::rename(temporary.c_str(), target.c_str()) == 0;
    if (!ok) unlink(temporary.c_str());
    guard.Forget();
    return ok ? std::string() : PlainFailure();
}

#else

std::string ReplaceFileBytes(const std::string& fileName, std::string_view bytes, ChunkWriter write) {
    namespace fs = std::filesystem;
    std::error_code error;
    if (fileName.empty()) return PlainFailure();
    const fs::file_status status = fs::status(fileName, error);
    if (fs::exists(status) && !fs::is_regular_file(status)) {
        return PlainFailure() + " : la destination n'est pas un fichier ordinaire, rien n'est ecrit";
    }
    std::string temporary;
    std::FILE* file = nullptr;
    for (int attempt = 0; attempt < NameAttempts && file == nullptr; ++attempt) {
        temporary = fileName + ".~" + RandomPart();
        file = std::fopen(temporary.c_str(), "wbx");
    }
    if (file == nullptr) return PlainFailure();
    bool ok = true;
    for (std::size_t pos = 0; ok && pos < bytes.size(); pos += ChunkBytes) {
        ok = write(file, bytes.substr(pos, ChunkBytes));
    }
    ok = ok && std::fflush(file) == 0;
    ok = std::fclose(file) == 0 && ok;
    if (ok) {
        fs::rename(temporary, fileName, error);
        ok = !error;
    }
    if (!ok) fs::remove(temporary, error);
    return ok ? std::string() : PlainFailure();
}

#endif

}  // namespace qor
