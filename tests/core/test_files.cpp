// Files read within a bound, and files replaced safely: permissions and owner kept, links
// followed, non-regular targets refused, temporaries unique and removed by signals.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <string>
#include <vector>

#include "core/Files.h"

namespace qor {
namespace {

namespace fs = std::filesystem;

// Gives each test an empty folder named after it. The tests list that folder to prove that a save
// leaves no temporary behind, so a file added there by a test counts in those lists.
class FilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              (std::string("qor-files-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // An earlier run that was killed never reached TearDown, and its files would upset the
        // lists of names.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string PathOf(const std::string& name) const { return (dir / name).string(); }
    static std::string Bytes(const std::string& path) {
        std::ifstream file(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    }
    static void Write(const std::string& path, const std::string& bytes, mode_t mode = 0644) {
        // The stream is a temporary, closed at the end of this statement, so the bytes are on file
        // before the mode changes. The mode is set by a separate chmod because the process's umask
        // would cut bits from it at creation.
        std::ofstream(path, std::ios::binary) << bytes;
        ::chmod(path.c_str(), mode);
    }
    static mode_t Mode(const std::string& path) {
        struct stat info {};
        // lstat does not follow a link, so this describes the path itself. The result includes the
        // file type, used by S_ISFIFO and S_ISSOCK; callers that want permissions mask it with
        // 07777.
        EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
        return info.st_mode;
    }
    std::vector<std::string> Names(const fs::path& folder) const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        // A directory is listed in no set order; sorting makes the lists comparable and puts a
        // target before its temporaries, whose names extend its own.
        std::sort(names.begin(), names.end());
        return names;
    }
    std::vector<std::string> Names() const { return Names(dir); }

    fs::path dir;
};

TEST_F(FilesTest, BoundedReadingNeverReadsBeyondTheBound) {
    Write(PathOf("ten"), "0123456789");
    Write(PathOf("eleven"), "0123456789A");
    Write(PathOf("large"), std::string(300'000, 'x'));
    fs::create_directory(PathOf("folder"));
    struct Case {
        std::string path;
        std::size_t bound;
        FileRead result;
        std::size_t bytesRead;
    };
    // One byte past the bound is what tells a file that is too large from one that fits exactly:
    // with a bound of 10, ten bytes are Done and eleven are TooLarge with 11 bytes read.
    const Case cases[] = {
        {PathOf("ten"), 10, FileRead::Done, 10},
        {PathOf("eleven"), 10, FileRead::TooLarge, 11},
        {PathOf("large"), 200'000, FileRead::TooLarge, 200'001},  // several pieces, one byte past
        {PathOf("large"), 300'000, FileRead::Done, 300'000},
        {"/dev/zero", 10, FileRead::NotRegular, 0},  // endless, and never read
        {PathOf("folder"), 10, FileRead::NotRegular, 0},
        {PathOf("missing"), 10, FileRead::Unreadable, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " " + std::to_string(c.bound));
        // The old content must be gone after each outcome, failures included; the same holds for
        // the 99 in length below.
        std::string bytes = "left over";
        EXPECT_EQ(ReadFileBounded(c.path, c.bound, bytes), c.result);
        EXPECT_EQ(bytes.size(), c.bytesRead);

        std::vector<char> room(c.bound + 1, '?');
        std::size_t length = 99;
        const FileRead into = ReadFileInto(c.path, room.data(), room.size(), length);
        // ReadFileInto knows only the size of its room, here the bound plus one. A file that fills
        // the room is Done for it, so the caller has to compare the length with its own bound.
        EXPECT_EQ(into, c.result == FileRead::TooLarge ? FileRead::Done : c.result);
        EXPECT_EQ(length, c.bytesRead);
        // The guard also keeps Bytes away from /dev/zero, which it would read without end.
        if (c.bytesRead > 0) {
            EXPECT_EQ(std::string(room.data(), length), Bytes(c.path).substr(0, length));
        }
    }
}

// A socket bound at `path`; -1 when the path is too long for one.
int BindSocket(const std::string& path) {
    sockaddr_un address{};
    // >= keeps room for the final zero byte, which the copy below includes.
    if (path.size() >= sizeof address.sun_path) return -1;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    // A failed socket() gives -1, on which bind fails too, so both failures end here. On success
    // the caller owns the descriptor and must also unlink the path, since closing the socket
    // leaves its file in place.
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Every kind of file that is not a regular one is refused at once and unread, with the words of
// a refused save; a FIFO without a writer included, which a plain opening waits on for ever.
TEST_F(FilesTest, SourcesThatAreNotRegularFilesAreRefusedWithoutWaiting) {
    const std::string fifo = PathOf("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The link's target is relative to the folder that holds the link, not to the working
    // directory.
    fs::create_symlink("fifo", PathOf("to-fifo"));
    fs::create_directory(PathOf("folder"));
    Write(PathOf("regular"), "abc");
    fs::create_symlink("regular", PathOf("to-regular"));
    // The socket stands directly in /tmp because a path in the test's folder could be too long for
    // one. Anything left at that path is removed first, as bind refuses a name that exists.
    const std::string socketPath = "/tmp/qor-files-" + std::to_string(::getpid()) + ".sock";
    ::unlink(socketPath.c_str());
    const int socket = BindSocket(socketPath);
    ASSERT_GE(socket, 0);
    struct Case {
        std::string path;
        FileRead result;
        std::string reason;
    };
    const Case cases[] = {
        {fifo, FileRead::NotRegular, "la source est un tube nomme (FIFO)"},
        {PathOf("to-fifo"), FileRead::NotRegular, "la source est un tube nomme (FIFO)"},
        {socketPath, FileRead::NotRegular, "la source est une socket"},
        {"/dev/null", FileRead::NotRegular, "la source est un peripherique"},
        {PathOf("folder"), FileRead::NotRegular, "la source est un dossier"},
        {PathOf("to-regular"), FileRead::Done, ""},
        {PathOf("missing"), FileRead::Unreadable, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // The read runs on its own thread, so that one that waited would fail the test rather
        // than hang it: a writer opening the FIFO then lets it go.
        std::string reason = "left over";
        std::string bytes;
        auto read =
            std::async(std::launch::async, [&] { return ReadFileBounded(c.path, 100, bytes, &reason); });
        if (read.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            ADD_FAILURE() << "the read waited";
            // O_NONBLOCK makes this open return at once even when nobody is reading the FIFO. The
            // writer is needed because the future of std::async waits for its thread when
            // destroyed, so a blocked read would hang the test at the end of the scope.
            const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            read.wait();
            ::close(writer);
        }
        EXPECT_EQ(read.get(), c.result);
        EXPECT_EQ(reason, c.reason);
        // Text left in reason must be cleared on success too, and a missing file gives Unreadable
        // with an empty reason: only the files of a wrong kind are explained.
        EXPECT_EQ(bytes, c.result == FileRead::Done ? "abc" : "");

        std::string intoReason;
        char room[8];
        std::size_t length = 0;
        auto into = std::async(std::launch::async,
                               [&] { return ReadFileInto(c.path, room, sizeof room, length, &intoReason); });
        if (into.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            ADD_FAILURE() << "the read waited";
            const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            into.wait();
            ::close(writer);
        }
        EXPECT_EQ(into.get(), c.result);
        EXPECT_EQ(intoReason, c.reason);
    }
    EXPECT_TRUE(S_ISFIFO(Mode(fifo)));  // nothing was replaced or removed
    ::close(socket);
    ::unlink(socketPath.c_str());
}

TEST_F(FilesTest, TheReplacementKeepsPermissionBitsOwnerAndGroup) {
    // 0444 has no write bit at all, yet the save must succeed and leave the file read-only.
    for (const mode_t mode : {mode_t{0600}, mode_t{0640}, mode_t{0755}, mode_t{0444}}) {
        SCOPED_TRACE(mode);
        const std::string path = PathOf("private");
        Write(path, "former", mode);
        ASSERT_EQ(ReplaceFileBytes(path, "new"), "");
        EXPECT_EQ(Bytes(path), "new");
        // 07777 drops the file type and keeps the setuid, setgid and sticky bits, so a replacement
        // that added one of them would fail here.
        EXPECT_EQ(Mode(path) & 07777, mode);
        // The next round then creates the file afresh: after 0444 an ordinary user could not open
        // it for writing.
        fs::remove(path);
    }
    // A new file gets the usual default.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    ASSERT_EQ(ReplaceFileBytes(PathOf("new"), "x"), "");
    // umask can only be read by setting it, hence the two calls above. With a mask of 022 the new
    // file gets 0666 & ~022 = 0644.
    EXPECT_EQ(Mode(PathOf("new")) & 07777, 0666 & ~mask);

    if (::geteuid() == 0) {  // only root may give a file to someone else
        const std::string path = PathOf("theirs");
        Write(path, "former", 0600);
        ASSERT_EQ(::chown(path.c_str(), 4321, 4322), 0);
        ASSERT_EQ(ReplaceFileBytes(path, "new"), "");
        struct stat info {};
        ASSERT_EQ(::stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_uid, 4321u);
        EXPECT_EQ(info.st_gid, 4322u);
        EXPECT_EQ(info.st_mode & 07777, 0600u);
    }
}

TEST_F(FilesTest, SymbolicLinksAreFollowedToTheFileTheyDesignate) {
    fs::create_directory(PathOf("real"));
    fs::create_directory(PathOf("links"));
    const std::string target = PathOf("real/t.Qo3");
    Write(target, "former", 0600);
    fs::create_symlink(target, PathOf("links/abs"));   // absolute
    fs::create_symlink("abs", PathOf("links/chain"));  // relative, to another link
    // The save goes through chain, then abs, to the file in the other folder. The two lists of
    // names below show that neither folder keeps a temporary and that no link became a regular
    // file.
    ASSERT_EQ(ReplaceFileBytes(PathOf("links/chain"), "new"), "");
    EXPECT_EQ(Bytes(target), "new");
    EXPECT_EQ(Mode(target) & 07777, 0600u);
    EXPECT_TRUE(fs::is_symlink(PathOf("links/abs")));
    EXPECT_TRUE(fs::is_symlink(PathOf("links/chain")));
    EXPECT_EQ(Names(dir / "links"), (std::vector<std::string>{"abs", "chain"}));
    EXPECT_EQ(Names(dir / "real"), std::vector<std::string>{"t.Qo3"});

    // A link to a file not there yet creates it; a loop is refused.
    fs::create_symlink("../real/later.Qo3", PathOf("links/dangling"));
    // The link is relative, so its target is looked up from the links folder: the new file appears
    // in real.
    ASSERT_EQ(ReplaceFileBytes(PathOf("links/dangling"), "made"), "");
    EXPECT_EQ(Bytes(PathOf("real/later.Qo3")), "made");
    fs::create_symlink("loop2", PathOf("loop1"));
    fs::create_symlink("loop1", PathOf("loop2"));
    EXPECT_EQ(ReplaceFileBytes(PathOf("loop1"), "x"),
              "Pb Ecriture fichier : trop de liens symboliques, rien n'est ecrit");
}

TEST_F(FilesTest, TargetsThatAreNotRegularFilesAreRefusedUntouched) {
    ASSERT_EQ(::mkfifo(PathOf("fifo").c_str(), 0600), 0);
    fs::create_directory(PathOf("folder"));
    fs::create_symlink("fifo", PathOf("to-fifo"));
    // Sockets need a short path.
    const std::string socketPath = "/tmp/qor-files-" + std::to_string(::getpid()) + ".sock";
    ::unlink(socketPath.c_str());
    const int socket = BindSocket(socketPath);
    ASSERT_GE(socket, 0);
    struct Case {
        std::string path;
        std::string reason;
    };
    const Case cases[] = {
        {PathOf("fifo"), "la destination est un tube nomme (FIFO)"},
        {PathOf("to-fifo"), "la destination est un tube nomme (FIFO)"},
        {PathOf("folder"), "la destination est un dossier"},
        {socketPath, "la destination est une socket"},
    };
    // The list is taken once and compared after all the refusals, so a temporary left by one of
    // them would show. The socket is outside this folder and is checked by its type instead.
    const std::vector<std::string> before = Names();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // The reason is empty on success, so this exact text also proves that the save was
        // refused.
        EXPECT_EQ(ReplaceFileBytes(c.path, "x"), "Pb Ecriture fichier : " + c.reason + ", rien n'est ecrit");
    }
    EXPECT_EQ(Names(), before);
    EXPECT_TRUE(S_ISFIFO(Mode(PathOf("fifo"))));
    EXPECT_TRUE(S_ISSOCK(Mode(socketPath)));
    ::close(socket);
    ::unlink(socketPath.c_str());
}

TEST_F(FilesTest, LeftoversOfEarlierRunsNeverBlockASave) {
    const std::string path = PathOf("t.Qo3");
    Write(path, "former");
    // Numbered names and one with sixteen hexadecimal digits stand beside the target, 152 files in
    // all. The save must find a free name for its own temporary and must not take these for its
    // own.
    for (int k = 1; k <= 150; ++k) Write(path + ".~" + std::to_string(k), "old");
    Write(path + ".~0123456789abcdef", "killed");
    const std::vector<std::string> before = Names();
    ASSERT_EQ(ReplaceFileBytes(path, "new"), "");
    // A second save shows that the first left nothing that gets in the way of the next.
    ASSERT_EQ(ReplaceFileBytes(path, "newer"), "");
    EXPECT_EQ(Bytes(path), "newer");
    EXPECT_EQ(Names(), before);  // nothing added, nothing of theirs removed
    EXPECT_EQ(Bytes(path + ".~150"), "old");
}

// The callback receives only the file and the piece to write, so the pipe's descriptor reaches it
// through this global. It is set in the child after the fork; the parent's copy stays -1.
int gReadyPipe = -1;

// Writes half of the first piece, tells the parent, and waits for its signal.
bool HalfThenPause(std::FILE* file, std::string_view chunk) {
    (void)std::fwrite(chunk.data(), 1, chunk.size() / 2, file);
    (void)std::fflush(file);
    // The flush above comes before this byte, so half the piece has left the stdio buffer when the
    // parent learns that the child is ready.
    const char ready = 'r';
    (void)!::write(gReadyPipe, &ready, 1);
    // pause returns once a signal handler has run. The loop keeps the child inside the save, so
    // that only the signal can end it.
    for (;;) ::pause();
}

TEST_F(FilesTest, ASignalDuringTheWriteRemovesTheTemporary) {
    const std::string path = PathOf("t.Qo3");
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        Write(path, "former", 0600);
        int ready[2];
        // The pipe is how the parent knows that the temporary exists; without it the signal could
        // arrive before the write began.
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(ready[0]);
            gReadyPipe = ready[1];
            (void)ReplaceFileBytes(path, std::string(100'000, 'n'), HalfThenPause);
            ::_exit(0);  // only if the save came back
        }
        ::close(ready[1]);
        char byte = 0;
        // The parent has closed its own writing end, so if the child dies early this read returns
        // 0 and the test fails instead of waiting for ever.
        ASSERT_EQ(::read(ready[0], &byte, 1), 1);
        ::close(ready[0]);
        // The half-written temporary stands beside the target, as private as the former file.
        const std::vector<std::string> during = Names();
        // The target and one temporary. The target sorts first because the other name begins with
        // it, so during[1] is the temporary, with sixteen characters after ".~".
        ASSERT_EQ(during.size(), 2u);
        EXPECT_EQ(during[1].rfind("t.Qo3.~", 0), 0u);
        EXPECT_EQ(during[1].size(), std::string("t.Qo3.~").size() + 16);
        EXPECT_EQ(Mode(PathOf(during[1])) & 07777, 0600u);

        ASSERT_EQ(::kill(child, signal), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // The child must die of the signal itself, not exit normally after cleaning up, so that
        // whoever started it sees the true cause.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
        EXPECT_EQ(Names(), std::vector<std::string>{"t.Qo3"});
        EXPECT_EQ(Bytes(path), "former");
    }
    // The next save goes through, and leaves the signals as they were.
    struct sigaction before {};
    ::sigaction(SIGTERM, nullptr, &before);
    // This save runs in the parent, whose handlers the children could not alter. The handler of
    // SIGTERM is read before and after it, to show that whatever the save installs is put back.
    ASSERT_EQ(ReplaceFileBytes(path, "new"), "");
    EXPECT_EQ(Bytes(path), "new");
    struct sigaction after {};
    ::sigaction(SIGTERM, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
}

}  // namespace
}  // namespace qor
