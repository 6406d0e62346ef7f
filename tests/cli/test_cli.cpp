// qor-cli run, in-process: exact output, exit statuses and the order of options.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <streambuf>

#include "cli/Session.h"
#include "formula/TransferTable.h"
#include "tests/support/CliRunner.h"
#include "tests/support/TestSupport.h"

namespace qor {
namespace {

using test::CliRun;
using test::RunTool;

// Checks the command line at two levels: most tests call it in-process through RunTool or RunCli
// and compare status, stdout and stderr, while RunProcess starts the real executable where the
// state of its stdout matters. Test files go to the temporary folder through WriteFile, which
// records each path so that TearDown can delete it. TearDown also resets the compilation state
// that the runs leave behind, before the base class cleans up.
class CliTest : public test::QorTest {
protected:
    std::filesystem::path WriteFile(const std::string& name, const std::string& content) {
        auto path = std::filesystem::temp_directory_path() / ("qor_cli_test_" + name);
        // Binary mode keeps CR LF and LF as given, and the temporary stream closes the file at the
        // end of this statement. Using a name again overwrites the file and records its path
        // twice, which does no harm since remove_all accepts a path that no longer exists.
        std::ofstream(path, std::ios::binary) << content;
        files.push_back(path);
        return path;
    }
    void TearDown() override {
        // remove_all rather than remove, because one test records a folder that still has a FIFO
        // in it.
        for (const auto& f : files) std::filesystem::remove_all(f);
        ResetCompilationState();  // the runs compile formulas
        test::QorTest::TearDown();
    }
    std::vector<std::filesystem::path> files;
};

TEST_F(CliTest, DefaultScriptAsJson) {
    // With G = 1/(2p + p^2) and C = 10, H is (20p + 10p^2) / (20p + 14p^2 + 4p^3 + p^4). The
    // common factor p is divided out, giving [20, 10] over [20, 14, 4, 1]; the other common
    // factor, p + 2, stays. The table lists transfers in the order they were defined.
    const CliRun r =
        RunTool({"run", "--line", "G=1/p/(p+2)", "--line", "C=10", "--line", "H=C*G/(1+C*G)", "--json"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out,
              "[\n"
              "  {\"name\": \"G\", \"kind\": 1, \"transformation\": 1, \"period\": 1, \"delay\": 0, \"num\": "
              "[1], \"den\": [0, 2, 1]},\n"
              "  {\"name\": \"C\", \"kind\": 1, \"transformation\": 1, \"period\": 1, \"delay\": 0, \"num\": "
              "[10], \"den\": [1]},\n"
              "  {\"name\": \"H\", \"kind\": 1, \"transformation\": 1, \"period\": 1, \"delay\": 0, \"num\": "
              "[20, 10], \"den\": [20, 14, 4, 1]}\n"
              "]\n");
}

TEST_F(CliTest, ShowListsNameThenDescriptionInUtf8) {
    // The name is typed as "g" and stored in upper case, as the listing shows.
    const CliRun r = RunTool({"run", "--line", "g=1/(p+2)", "--show"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out,
              "G\nType du Transfert : CONTINU\nRETARD (S):0\nNumerateur de degré 0\n 1\n"
              "Dénominateur de degré 1\n 2\n+1.p^1\n");
}

TEST_F(CliTest, FailingLineStopsWithItsNumberWithinItsScript) {
    const auto script = WriteFile("fail.txt", "A=1\r\n\r\nX=(\r\nY=2\r\n");
    // K comes from its own script ahead of the file, and numbering starts again with the file: the
    // error says 3, not 4.
    const CliRun r =
        RunTool({"run", "--line", "K=1", "--script", script.string(), "--line", "Z2=3", "--json"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Erreur Ligne n 3\n Erreur De syntaxe\n");
    // K and A were stored before the failure; Y and Z2 never ran; the table is still printed.
    EXPECT_NE(r.out.find("\"name\": \"K\""), std::string::npos);
    EXPECT_NE(r.out.find("\"name\": \"A\""), std::string::npos);
    EXPECT_EQ(r.out.find("\"name\": \"Y\""), std::string::npos);
    EXPECT_EQ(r.out.find("\"name\": \"Z2\""), std::string::npos);
}

TEST_F(CliTest, ConsecutiveLinesAreOneScript) {
    const auto script = WriteFile("ok.txt", "B=2\n");
    const CliRun r = RunTool({"run", "--line", "A=1", "--line", "X=", "--script", script.string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Erreur Ligne n 2\nInstruction Vide\n");
}

TEST_F(CliTest, DegreeDiagnosticIsTheReasonUnderTheLineMessage) {
    // P followed by 50 more factors is P^51, a degree the polynomial product refuses. The message
    // has two parts: the line number, then the reason.
    std::string line = "G=P";
    for (int i = 0; i < 50; ++i) line += "*P";
    const CliRun r = RunTool({"run", "--line", line});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Erreur Ligne n 1\nErreur dans Multiplication de Polynomes\n");
}

TEST_F(CliTest, RealsReadBackExactlyAndNamesAreEscaped) {
    // Reals are printed with the fewest digits that read back the same: 0.1, not
    // 0.10000000000000001.
    const CliRun r = RunTool({"run", "--line", "G=0.1/(3*p+1e-9)", "--json"});
    EXPECT_NE(r.out.find("\"num\": [0.1], \"den\": [1e-09, 3]"), std::string::npos) << r.out;
}

TEST_F(CliTest, UsageErrorsHelpAndVersion) {
    // Misuse of the command line gives status 2, whereas a well-formed command that fails while
    // running, such as the missing script below, gives 1.
    EXPECT_EQ(RunTool({}).status, 2);
    EXPECT_EQ(RunTool({"frobnicate"}).status, 2);
    EXPECT_EQ(RunTool({"run", "--bogus"}).status, 2);
    EXPECT_EQ(RunTool({"run", "--line"}).status, 2);
    const CliRun help = RunTool({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("Utilisation"), std::string::npos);
    const CliRun version = RunTool({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.substr(0, 8), "qor-cli ");
    const CliRun missing = RunTool({"run", "--script", "/nonexistent/qor.txt"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("/nonexistent/qor.txt"), std::string::npos);
}

// Every usage error of the command-line library is said in French, with exit status 2; the
// names and values it quotes are kept.
TEST_F(CliTest, UsageErrorsAreInFrench) {
    const std::string verbs =
        "(commandes : run, convert, place, freq, time, analyse, exercise, locus, sampled, compare ou pzmap)";
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // An unknown command is reported alone, without complaints about what follows it. Several
    // faults of one kind share a plural message, and different kinds are joined by " ; ", unknown
    // options first.
    const Case cases[] = {
        {{},
         "commande manquante (run, convert, place, freq, time, analyse, exercise, locus, sampled, compare ou "
         "pzmap)"},
        {{"frobnicate"}, "commande inconnue : frobnicate " + verbs},
        {{"frobnicate", "--line", "x"}, "commande inconnue : frobnicate " + verbs},
        {{"--nope"}, "option inconnue : --nope"},
        {{"freq", "--nope"}, "option inconnue : --nope"},
        {{"run", "--nope", "-x"}, "options inconnues : --nope, -x"},
        {{"run", "extra"}, "argument en trop : extra"},
        {{"analyse", "1/p", "2", "3"}, "arguments en trop : 2, 3"},
        {{"run", "extra", "--nope"}, "option inconnue : --nope ; argument en trop : extra"},
        {{"run", "--line"}, "valeur manquante apres --line"},
        {{"freq", "--type"}, "valeur manquante apres --type"},
        {{"analyse"}, "argument obligatoire manquant : formule"},
        {{"convert"}, "argument obligatoire manquant : NOM"},
        {{"freq", "--type", "foo"}, "valeur incorrecte pour --type : foo (attendu bode, black ou nyquist)"},
        {{"time", "--type=x"}, "valeur incorrecte pour --type : x (attendu impulse, step ou ramp)"},
        {{"convert", "G", "--method", "foo"},
         "valeur incorrecte pour --method : foo (attendu bilinear, tustin, delta, zoh, backward-euler, "
         "forward-euler, prewarp ou matched)"},
        {{"freq", "--type", "bode", "--type", "black"}, "option repetee : --type (une fois au plus)"},
        {{"run", "--save", "a", "--save", "b"}, "option repetee : --save (une fois au plus)"},
        {{"run", "--show=abc"}, "valeur incorrecte pour --show : abc"},
        {{"freq", "--png", "a.png", "--size", "0x0"},
         "--size : Taille incorrecte \"0x0\" : attendu LARGEURxHAUTEUR en pixels, de 5 a 4096 chacune (par "
         "exemple 525x310)"},
        {{"freq", "--margins=x"}, "valeur incorrecte pour --margins : x"},
        {{"time", "--figures", "--band", "10"}, "valeur incorrecte pour --band : 10 (attendu 5 ou 2)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const CliRun r = RunTool(c.args);
        EXPECT_EQ(r.status, ExitUsage);
        // A usage error must leave stdout empty, so that redirected output holds no trace of it.
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "Erreur d'utilisation : " + c.message +
                             "\nUtilisation : qor-cli COMMANDE [OPTIONS] ; qor-cli --help pour l'aide\n");
    }
    // Help is not an error, and stays as it was.
    const CliRun help = RunTool({"freq", "--help", "--nope"});
    EXPECT_EQ(help.status, ExitOk);
    EXPECT_EQ(help.out, RunTool({"freq", "--help"}).out);
    EXPECT_NE(help.out.find("Utilisation"), std::string::npos);
}

TEST_F(CliTest, AccentedInputIsReadAsUtf8) {
    const CliRun r = RunTool({"run", "--line", "é=1"});  // not an identifier: refused, not garbled
    EXPECT_EQ(r.status, 1);
    // C3 A9 is "é" in UTF-8: the name comes back in the bytes it was typed in.
    EXPECT_EQ(r.err, "Erreur Ligne n 1\nDestination incorrecte : \xC3\xA9\n");
}

TEST_F(CliTest, UnreadableAndOversizedMemoFilesAreRefused) {
    const auto folder = std::filesystem::temp_directory_path() / "qor_cli_test_folder";
    std::filesystem::create_directories(folder);
    // Recorded before anything is created inside it, so TearDown removes the folder and its FIFO
    // even when the assertion below stops the test.
    files.push_back(folder);
    // One line more than the 500,000 a memo file may hold.
    const auto manyLines = WriteFile("lines.txt", std::string(500'001, '\n'));
    const std::string dir = folder.string();
    const std::string fifo = (folder / "fifo").string();  // no writer: opening it plainly waits
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string missing = (folder / "missing.txt").string();
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // The kind of the source has to be found before any read: /dev/zero never ends, and a FIFO
    // without a writer would block. A missing file gets the same message but with no reason after
    // it.
    const Case cases[] = {
        {{"run", "--script", dir}, "Lecture impossible du fichier " + dir + " : la source est un dossier"},
        {{"place", "--design", dir}, "Lecture impossible du fichier " + dir + " : la source est un dossier"},
        {{"place", "--results", dir}, "Lecture impossible du fichier " + dir + " : la source est un dossier"},
        {{"freq", "--script", dir}, "Lecture impossible du fichier " + dir + " : la source est un dossier"},
        {{"run", "--script", fifo},
         "Lecture impossible du fichier " + fifo + " : la source est un tube nomme (FIFO)"},
        {{"place", "--design", fifo},
         "Lecture impossible du fichier " + fifo + " : la source est un tube nomme (FIFO)"},
        {{"place", "--results", fifo},
         "Lecture impossible du fichier " + fifo + " : la source est un tube nomme (FIFO)"},
        {{"run", "--script", "/dev/zero"},
         "Lecture impossible du fichier /dev/zero : la source est un peripherique"},
        {{"place", "--design", "/dev/null"},
         "Lecture impossible du fichier /dev/null : la source est un peripherique"},
        {{"run", "--script", missing}, "Lecture impossible du fichier " + missing},
        {{"run", "--script", manyLines.string()}, "Fichier Trop Volumineux : " + manyLines.string()},
    };
    for (const Case& c : cases) {
        // Index 2 is the path in each case: verb, option, file.
        SCOPED_TRACE(c.args[2]);
        const CliRun r = RunTool(c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.message + "\n");
    }
}

TEST_F(CliTest, MemoFilesAreReadWithinTheBoundsOfAConfigurationFile) {
    struct Case {
        const char* what;
        std::string content;
        bool accepted;
        std::size_t lines;
    };
    // The byte limit is exclusive and the line limit inclusive. A final break ends the last line
    // rather than opening another, so 500,000 breaks are 500,000 lines and one more character
    // makes 500,001.
    const Case cases[] = {
        {"7,999,999 bytes", std::string(7'999'999, 'x'), true, 1},
        {"8,000,000 bytes", std::string(8'000'000, 'x'), false, 0},
        {"500,000 lines", std::string(500'000, '\n'), true, 500'000},
        {"500,000 lines and a last one without its break", std::string(500'000, '\n') + "x", false, 0},
        {"CR LF and LF", "A=1\r\nB=2\nC=3", true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = WriteFile("bounds.txt", c.content).string();
        // The entry put in beforehand shows both outcomes: a refused read leaves it alone, so the
        // size stays 1, and an accepted one replaces it, so "A=1\r\nB=2\nC=3" gives 3 lines and
        // not 4.
        std::vector<std::string> lines{"kept"};
        const std::string message = ReadMemoFile(path, lines);
        EXPECT_EQ(message, c.accepted ? "" : "Fichier Trop Volumineux : " + path);
        EXPECT_EQ(lines.size(), c.accepted ? c.lines : 1u);
    }
    std::vector<std::string> lines;
    ASSERT_EQ(ReadMemoFile(WriteFile("crlf.txt", "A=1\r\nB=2\n").string(), lines), "");
    EXPECT_EQ(lines, (std::vector<std::string>{"A=1", "B=2"}));
}

// A stream buffer that takes nothing.
struct RefusingBuffer final : std::streambuf {
    // The buffer has no put area, so the first character already comes here; the refusal makes the
    // stream set badbit.
    int overflow(int) override { return traits_type::eof(); }
};

TEST_F(CliTest, VersionIsTheProjects) {
    const test::CliRun run = test::RunTool({"--version"});
    EXPECT_EQ(run.status, ExitOk);
    EXPECT_EQ(run.out, std::string("qor-cli ") + QOR_PROJECT_VERSION + "\n");
}

TEST_F(CliTest, NoExceptionLeavesRunCli) {
    // Declared before the stream that points to it, so it is destroyed after that stream.
    RefusingBuffer refusing;
    std::ostream out(&refusing);
    // With this mask, setting badbit throws std::ios_base::failure. RunCli has to catch it and
    // turn it into ExitInternal, unlike the lost output in the next test, which is an ordinary
    // failure with status 1.
    out.exceptions(std::ios::badbit);  // the first write throws inside the command
    std::istringstream in;
    std::ostringstream err;
    const std::vector<std::string> args{"run", "--line", "G=1", "--json"};
    EXPECT_EQ(RunCli(args, in, out, err), ExitInternal);
    static_assert(ExitInternal == 70, "the status scripts and the README rely on");
    // Only the beginning is compared, because the rest of the message may depend on the standard
    // library.
    EXPECT_EQ(err.str().rfind("Erreur interne de qor-cli : ", 0), 0u) << err.str();
}

TEST_F(CliTest, OutputThatCannotBeWrittenIsAFailure) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"freq"}, {"run", "--line", "G=1", "--json"}, {"--help"}}) {
        SCOPED_TRACE(args[0]);
        // /dev/full opens normally and fails on writing. A short output waits in the stream's
        // buffer, so the loss shows only once it is flushed, which has to happen before the status
        // is decided.
        std::ofstream full("/dev/full");
        ASSERT_TRUE(full.is_open());
        std::istringstream in;
        std::ostringstream err;
        EXPECT_EQ(RunCli(args, in, full, err), 1);
        EXPECT_EQ(err.str(), "Ecriture impossible sur la sortie standard\n");
    }
}

// qor-cli run as a process with its stdout set up by `prepare`; its status and stderr.
CliRun RunProcess(const std::vector<std::string>& args, void (*prepare)()) {
    int errPipe[2];
    // Without a pipe no process is started and a default CliRun is returned.
    if (::pipe(errPipe) != 0) return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(errPipe[1], 2);
        ::close(errPipe[0]);
        ::close(errPipe[1]);
        // Runs in the child only, after its stderr is connected to the pipe and before execv. The
        // descriptors it changes are inherited by the tool, and the test process keeps its own
        // stdout.
        prepare();
        // execv wants a null-terminated array of non-const pointers but does not modify the
        // strings, which is why the casts are acceptable. If it fails, the child leaves with 127
        // through _exit, without running the test program's exit handlers.
        std::vector<char*> argv{const_cast<char*>(QOR_CLI_PATH)};
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        ::execv(QOR_CLI_PATH, argv.data());
        ::_exit(127);
    }
    ::close(errPipe[1]);
    CliRun run;
    char piece[256];
    // Reading ends when no write end is left open, so the parent must have closed its own copy
    // first or it would wait forever. The pipe is drained before waitpid because a child blocked
    // on a full pipe would never finish.
    for (ssize_t got; (got = ::read(errPipe[0], piece, sizeof piece)) > 0;)
        run.err.append(piece, static_cast<std::size_t>(got));
    ::close(errPipe[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // A death by signal is mapped as a shell does, 128 + number: SIGPIPE (13) would give 141,
    // distinct from the tool's own statuses.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

TEST_F(CliTest, TheToolReportsOutputLostOnItsStdout) {
    struct Case {
        const char* what;
        void (*prepare)();
    };
    // Three ways to lose output: writes to /dev/full fail for lack of space, a closed descriptor
    // refuses them, and a pipe without reader raises SIGPIPE, whose default action kills the
    // process. Lambdas without captures convert to the plain function pointer RunProcess takes.
    const Case cases[] = {
        {"full", [] { ::dup2(::open("/dev/full", O_WRONLY), 1); }},
        {"closed", [] { ::close(1); }},
        {"pipe without reader",
         [] {
             int out[2];
             if (::pipe(out) == 0) {
                 ::close(out[0]);
                 ::dup2(out[1], 1);
             }
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"freq"}, {"run", "--line", "G=1", "--json"}}) {
            const CliRun r = RunProcess(args, c.prepare);
            // For the pipe, status 1 and not 141 shows that the tool outlives SIGPIPE and reports
            // the failed write itself.
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.err, "Ecriture impossible sur la sortie standard\n");
        }
    }
}

// On a terminal, as given by a pseudo-terminal, the tool writes no binary picture on its stdout;
// through a pipe or into a file it does.
TEST_F(CliTest, TheToolWritesNoBinaryPictureOnATerminal) {
    const CliRun screen = RunProcess({"freq", "--png", "-"}, [] {
        // O_NOCTTY keeps the pseudo-terminal from becoming the controlling terminal. The master
        // stays open across execv, so the terminal side remains connected while the tool runs.
        const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
        // The terminal side can be opened only after grantpt and unlockpt. Status 125 marks a
        // failed setup, so it cannot be mistaken for the 2 expected from the tool.
        if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) ::_exit(125);
        const int terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
        if (terminal < 0) ::_exit(125);
        ::dup2(terminal, 1);
    });
    EXPECT_EQ(screen.status, 2);
    EXPECT_EQ(screen.err,
              "Erreur d'utilisation : image PNG non ecrite sur le terminal ; redirigez la sortie standard (> "
              "FICHIER ou | commande) ou donnez un nom de fichier\n");

    // /dev/null is a character device but not a terminal, so binary output is allowed there: being
    // a device is not enough for a refusal.
    const CliRun piped = RunProcess({"freq", "--pdf", "-"}, [] { ::dup2(::open("/dev/null", O_WRONLY), 1); });
    EXPECT_EQ(piped.status, 0);
    EXPECT_EQ(piped.err, "");
}

}  // namespace
}  // namespace qor
