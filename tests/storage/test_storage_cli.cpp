// tests/storage/test_storage_cli.cpp — qor-cli's --load and --save, in-process.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "formula/TransferTable.h"
#include "app/FileCommands.h"
#include "tests/support/CliRunner.h"
#include "tests/storage/ExampleFile.h"
#include "tests/support/TestSupport.h"

namespace qor {
namespace {

namespace fs = std::filesystem;

using test::ExampleFile;

// Coefficients run from the lowest power up: G = 1/(p(p+2)) has the denominator 0 + 2p + p², hence
// "den" [0, 2, 1].
const std::string ExampleJson =
    "[\n  {\"name\": \"G\", \"kind\": 1, \"transformation\": 1, \"period\": 1, \"delay\": 0, "
    "\"num\": [1], \"den\": [0, 2, 1]}\n]\n";

// Each test works in a folder of its own, which starts with one good and one bad file. out and err
// hold only the latest run's output, so check them before calling Run again.
class StorageCliTest : public test::QorTest {
protected:
    void SetUp() override {
        QorTest::SetUp();
        dir = fs::temp_directory_path() / (std::string("qor-storage-cli-") +
                                           testing::UnitTest::GetInstance()->current_test_info()->name());
        // Leftovers of a run that was cut short would otherwise survive, and checks that a file
        // was not written would fail.
        fs::remove_all(dir);
        fs::create_directories(dir);
        // Binary mode keeps the CR LF pairs unchanged. The temporary stream closes at the end of
        // the statement, so the file is complete before a test loads it.
        std::ofstream(dir / "g.Qo3", std::ios::binary) << ExampleFile;
        std::ofstream(dir / "bad.Qo3", std::ios::binary)
            << "VERSION QOR :1\r\nNOMBRE DE TRANSFERTS :1\r\nx\r\n";
    }
    void TearDown() override {
        fs::remove_all(dir);
        ResetConfigFileState();  // the runs load and save files and compile formulas
        ResetCompilationState();
        QorTest::TearDown();
    }
    std::string PathOf(const std::string& name) const { return (dir / name).string(); }
    int Run(const std::vector<std::string>& args) {
        const test::CliRun run = test::RunTool(args);
        out = run.out;
        err = run.err;
        return run.status;
    }
    // A file that can't be opened gives an empty string, so a comparison with the expected bytes
    // fails without a separate existence check.
    std::string FileBytes(const std::string& name) const {
        std::ifstream file(dir / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    }

    fs::path dir;
    std::string out;
    std::string err;
};

// Comparing bytes on the way out and JSON on the way back keeps a mistake shared by writer and
// reader from cancelling itself out.
TEST_F(StorageCliTest, SaveWritesTheFileAndLoadShowsIt) {
    EXPECT_EQ(Run({"run", "--line", "G=1/p/(p+2)", "--save", PathOf("saved.Qo3")}), 0);
    EXPECT_EQ(err, "");
    EXPECT_EQ(FileBytes("saved.Qo3"), ExampleFile);

    EXPECT_EQ(Run({"run", "--load", PathOf("saved.Qo3"), "--json"}), 0);
    EXPECT_EQ(out, ExampleJson);
    EXPECT_EQ(err, "");
}

// Options take effect in command-line order: K entered before the load is lost, K entered after it
// joins G.
TEST_F(StorageCliTest, LoadTakesItsPlaceAmongTheLines) {
    EXPECT_EQ(Run({"run", "--line", "K=1", "--load", PathOf("g.Qo3"), "--json"}), 0);
    EXPECT_EQ(out, ExampleJson);  // the load replaced the table K was in

    EXPECT_EQ(Run({"run", "--load", PathOf("g.Qo3"), "--line", "K=3", "--show"}), 0);
    EXPECT_NE(out.find("G\n"), std::string::npos);
    EXPECT_NE(out.find("K\n"), std::string::npos);
}

// K=1 comes before the failing load, X=2 and the save after it. K in the output shows that the
// table survived; the absent X and the absent file show that nothing after the failure ran.
TEST_F(StorageCliTest, AFailedLoadStopsTheRunAndKeepsTheTable) {
    struct Case {
        const char* what;
        std::string file;
        std::string message;
    };
    const Case cases[] = {
        {"missing file", PathOf("absent.Qo3"),
         "Fichier de configuration introuvable : " + PathOf("absent.Qo3") + "\n"},
        {"unreadable line", PathOf("bad.Qo3"), "probleme de lecture / ecriture a la ligne 3\n"},
        {"a folder", dir.string(),
         "lecture fichier impossible " + dir.string() + " : la source est un dossier\n"},
        {"a FIFO without a writer", PathOf("fifo.Qo3"),
         "lecture fichier impossible " + PathOf("fifo.Qo3") + " : la source est un tube nomme (FIFO)\n"},
        {"a device", "/dev/null", "lecture fichier impossible /dev/null : la source est un peripherique\n"},
        {"a period of 0", PathOf("period0.Qo3"),
         "probleme de lecture / ecriture a la ligne 6 : periode hors limites (1E-9 a 1E9 s) : 0\n"},
        {"a transfer named P", PathOf("p.Qo3"),
         "probleme de lecture / ecriture a la ligne 3 : nom reserve : P\n"},
    };
    // Opening a FIFO for reading normally blocks until a writer appears, so the load has to refuse
    // it beforehand or this test would hang.
    ASSERT_EQ(::mkfifo(PathOf("fifo.Qo3").c_str(), 0600), 0);
    std::string period0 = ExampleFile;
    period0.replace(period0.find(" 1.00000000000000E+0000"), 23, "0");
    std::ofstream(dir / "period0.Qo3", std::ios::binary) << period0;
    std::string named = ExampleFile;
    named.replace(named.find("NOM : G"), 7, "NOM : P");
    std::ofstream(dir / "p.Qo3", std::ios::binary) << named;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Run({"run", "--line", "K=1", "--load", c.file, "--line", "X=2", "--save",
                       PathOf("not-written.Qo3"), "--json"}),
                  1);
        EXPECT_EQ(err, c.message);
        EXPECT_NE(out.find("\"K\""), std::string::npos);
        EXPECT_EQ(out.find("\"X\""), std::string::npos);
        EXPECT_FALSE(fs::exists(PathOf("not-written.Qo3")));
    }
}

// A period of 0 once made the time responses fail with a floating-point fault: the file is now
// refused, and the curves are drawn from the table as it was.
TEST_F(StorageCliTest, TimeOnAFileWithAPeriodOfZeroIsRefusedAtTheLoad) {
    std::string period0 =
        "VERSION QOR :1\r\nNOMBRE DE TRANSFERTS :1\r\nTRF(1).NOM : D\r\nTRF(1).TYPE DE TRANSFERT : 2\r\n"
        "TRF(1).TYPE DE TRANSFORMATION : 1\r\nTRF(1).TECH : 0\r\nTRF(1).RETARD : 0\r\n"
        "TRF(1).ORDRE NUM : 1\r\nTRF(1).Num(0) : 0\r\nTRF(1).Num(1) : 1\r\nTRF(1).ORDRE DEN : 1\r\n"
        "TRF(1).Den(0) : 1\r\nTRF(1).Den(1) : -0.5\r\n";
    std::ofstream(dir / "d.Qo3", std::ios::binary) << period0;
    EXPECT_EQ(Run({"time", "--load", PathOf("d.Qo3"), "D"}), 1);
    EXPECT_EQ(err, "probleme de lecture / ecriture a la ligne 6 : periode hors limites (1E-9 a 1E9 s) : 0\n");
    EXPECT_EQ(out, "");
    // The same file with a period the inspector accepts draws its curve.
    period0.replace(period0.find("TECH : 0"), 8, "TECH : 0.1");
    // Opening the file again truncates it, so nothing of the refused text remains. The new period,
    // 0.1, lies within 1E-9 to 1E9.
    std::ofstream(dir / "d.Qo3", std::ios::binary) << period0;
    EXPECT_EQ(Run({"time", "--load", PathOf("d.Qo3"), "D"}), 0) << err;
    EXPECT_EQ(err, "");
}

TEST_F(StorageCliTest, AFailedSaveIsARefusal) {
    EXPECT_EQ(Run({"run", "--line", "G=1", "--save", PathOf("no-such-folder/f.Qo3"), "--json"}), 1);
    EXPECT_EQ(err, "Pb Ecriture fichier " + PathOf("no-such-folder/f.Qo3") + "\n");
    EXPECT_NE(out.find("\"G\""), std::string::npos);  // printed all the same

    EXPECT_EQ(Run({"run", "--line", "G=(", "--save", PathOf("skipped.Qo3")}), 1);
    EXPECT_FALSE(fs::exists(PathOf("skipped.Qo3")));  // nothing saved after a refusal
}

TEST_F(StorageCliTest, SaveKeepsAPrivateFilePrivateAndFollowsLinks) {
    const std::string path = PathOf("private.Qo3");
    std::ofstream(path, std::ios::binary) << "former";
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
    // The relative target is resolved from the link's own folder, so the link leads to the
    // private.Qo3 beside it.
    fs::create_symlink("private.Qo3", PathOf("link.Qo3"));
    EXPECT_EQ(Run({"run", "--line", "G=1/p/(p+2)", "--save", PathOf("link.Qo3")}), 0) << err;
    // Putting a new file in place of the path would turn the link into a regular file, and
    // recreating the target could widen its 0600 rights. Both must stay as they were while the
    // content changes.
    EXPECT_TRUE(fs::is_symlink(PathOf("link.Qo3")));
    EXPECT_EQ(FileBytes("private.Qo3"), ExampleFile);
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::mask,
              fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(StorageCliTest, SaveRefusesWhatIsNotARegularFile) {
    const std::string fifo = PathOf("fifo.Qo3");
    // Opening a FIFO for writing normally blocks while it has no reader, so the refusal must come
    // before the open.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(Run({"run", "--line", "G=1", "--save", fifo}), 1);
    EXPECT_EQ(err, "Pb Ecriture fichier " + fifo +
                       " : la destination est un tube nomme (FIFO), rien n'est ecrit\n");
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_EQ(Run({"run", "--line", "G=1", "--save", dir.string()}), 1);
    EXPECT_EQ(err,
              "Pb Ecriture fichier " + dir.string() + " : la destination est un dossier, rien n'est ecrit\n");
}

}  // namespace
}  // namespace qor
