// tests/storage/test_config_file.cpp — saving and loading the table, all or nothing, and the file
// commands.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <string>
#include <vector>

#include "core/Memory.h"
#include "formula/Script.h"
#include "formula/TransferTable.h"
#include "app/FileCommands.h"
#include "tests/storage/ExampleFile.h"
#include "tests/support/TestSupport.h"

namespace qor {
namespace {

namespace fs = std::filesystem;

using test::ExampleFile;

// Checks that the transfer table survives a trip through its configuration text, and that a
// refused load or save changes neither the table nor the file. The helpers split, patch and rejoin
// texts by 1-based line number, so a test can damage one chosen line and expect that number in the
// message. Tables are filled by formulas or slot by slot, copied into a snapshot, and compared
// with a second snapshot after the operation. The fixture gives each test its own folder and line
// buffer, and clears the global state afterwards. The later tests drive the file commands on real
// paths, including FIFOs, sockets, devices and folders.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
        lines.push_back(text.substr(start, end - start));
    }
    // Text left after the last CR LF becomes a final line. A text that ends in CR LF leaves
    // nothing here, so no empty line is added.
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

// Ends the last line with CR LF as well, so splitting and joining a text that lacked its final
// break adds one. No lines give an empty text.
std::string JoinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

// `text` with line `number` (1-based) replaced.
std::string WithLine(const std::string& text, std::size_t number, const std::string& line) {
    // The indexing goes through at(), so a number of 0 or one past the last line throws instead of
    // writing outside the vector.
    std::vector<std::string> lines = SplitLines(text);
    lines.at(number - 1) = line;
    return JoinLines(lines);
}

// The value a real comes back as: rounded to 15 significant digits.
double Rounded15(double x) {
    std::array<char, 64> chars{};
    // Precision 14 in scientific form means one digit before the point and 14 after, 15 in all:
    // 1/3 becomes 3.33333333333333e-01 and reads back as 0.333333333333333. to_chars writes no
    // terminating null, so its end pointer bounds the parse below.
    const auto end =
        std::to_chars(chars.data(), chars.data() + chars.size(), x, std::chars_format::scientific, 14).ptr;
    double value = 0.0;
    std::from_chars(chars.data(), end, value);
    return value;
}

// Binary mode keeps CR LF as it is on disk. A file that cannot be opened reads as an empty string.
std::string ReadFileBytes(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The stream is a temporary destroyed at the end of the statement, so the bytes are flushed and
// the file closed before the next line of a test reads it. Former content is replaced.
void WriteFileBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Fills a slot directly, without a formula, so a test can store names and values that a load or
// save must refuse. Both coefficient lists need at least one value, since the degree is the size
// minus one: {0.0, 2.0, 1.0} has degree 2.
void AddTransfer(const std::string& name, TransferKind kind, double delay, const std::vector<double>& num,
                 const std::vector<double>& den) {
    ListAppend(gTable.Names, name);
    // The count is raised first because slots start at 1. The name appended above must land at the
    // same rank, so the list has to hold exactly Count names on entry.
    const int k = ++gTable.Count;
    Transfer& t = gTable.Transfers[k];
    t.delay = delay;
    t.numerator.degree = static_cast<std::int16_t>(num.size() - 1);
    std::copy(num.begin(), num.end(), t.numerator.coeff.begin());
    t.denominator.degree = static_cast<std::int16_t>(den.size() - 1);
    std::copy(den.begin(), den.end(), t.denominator.coeff.begin());
    gTable.Kinds[k] = kind;
}

// ASSERT_TRUE leaves this function alone: after a failing line the remaining ones are skipped, but
// the calling test goes on with the failure recorded.
void RunScript(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) ASSERT_TRUE(ExecuteAssignment(line).ok) << line;
}

// Every field of the table, all 50 slots, every coefficient.
struct TableSnapshot {
    int count = 0;
    std::vector<std::string> names;
    // Entry k is slot k + 1, here and in kinds.
    std::vector<Transfer> transfers;
    std::vector<TransferKind> kinds;
};

TableSnapshot Snapshot() {
    TableSnapshot s;
    s.count = gTable.Count;
    for (auto* node = ListFirst(gTable.Names); node != nullptr; node = node->next) {
        s.names.push_back(node->payload);
    }
    // Slots beyond the count are copied too, so a failed load that had already written into an
    // unused slot shows up in the comparison.
    for (int k = 1; k <= MaxTransfers; ++k) {
        s.transfers.push_back(gTable.Transfers[k]);
        s.kinds.push_back(gTable.Kinds[k]);
    }
    return s;
}

// The whole coefficient arrays are compared, also above the degree, so a stray write there counts
// as a difference.
bool SamePolynomial(const Polynomial& a, const Polynomial& b) {
    return a.degree == b.degree && a.coeff == b.coeff;
}

// Returns an AssertionResult rather than a bool, so that EXPECT_TRUE prints which part differs
// first. Both snapshots come from Snapshot(), which gives them the same number of slots; the loop
// relies on it.
testing::AssertionResult SameTable(const TableSnapshot& a, const TableSnapshot& b) {
    if (a.count != b.count) return testing::AssertionFailure() << "count " << a.count << " / " << b.count;
    if (a.names != b.names) return testing::AssertionFailure() << "names differ";
    for (std::size_t k = 0; k < a.transfers.size(); ++k) {
        const Transfer& x = a.transfers[k];
        const Transfer& y = b.transfers[k];
        const TransferKind& p = a.kinds[k];
        const TransferKind& q = b.kinds[k];
        if (!SamePolynomial(x.numerator, y.numerator) || !SamePolynomial(x.denominator, y.denominator) ||
            x.delay != y.delay || p.kind != q.kind || p.transformation != q.transformation ||
            p.period != q.period) {
            // Back to the table's numbering, which starts at 1.
            return testing::AssertionFailure() << "slot " << k + 1 << " differs";
        }
    }
    return testing::AssertionSuccess();
}

// Base class of the tests here. Saves and loads made in memory share its buffer, whereas the file
// commands use the one in gConfigFiles; TearDown resets both.
class ConfigFileTest : public test::QorTest {
protected:
    void SetUp() override {
        QorTest::SetUp();
        // Named after the running test, so different tests do not see one another's files.
        dir = fs::temp_directory_path() /
              (std::string("qor-storage-") + testing::UnitTest::GetInstance()->current_test_info()->name());
        // An aborted run may have left files behind, and the tests compare the full listing of the
        // folder.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        ReleaseBuffer(buffer);
        ResetConfigFileState();
        ResetCompilationState();  // the scripts of the tests compile formulas
        fs::remove_all(dir);
        QorTest::TearDown();
    }
    std::string PathOf(const std::string& name) const { return (dir / name).string(); }
    // Directory iteration has no defined order, hence the sort: the tests compare with a fixed
    // list. Subfolders are listed as well.
    std::vector<std::string> FilesInDir() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // Uses EXPECT_EQ because the ASSERT macros need a void function. A refused save is therefore
    // recorded as a failure and the test continues with whatever bytes came back.
    std::string Save() {
        std::string bytes;
        EXPECT_EQ(SaveConfigBytes(bytes, buffer), "");
        return bytes;
    }

    fs::path dir;
    LineBuffer buffer;
};

TEST_F(ConfigFileTest, SavingTheExampleGivesItsThirteenLines) {
    RunScript({"G=1/p/(p+2)"});
    // The same table is saved twice, in memory here and through the command below, and both ways
    // must give identical bytes.
    EXPECT_EQ(Save(), ExampleFile);

    const std::string path = PathOf("Test.Qo3");
    EXPECT_EQ(Fermer1Click(path), "");
    EXPECT_EQ(ReadFileBytes(path), ExampleFile);
    EXPECT_EQ(FilesInDir(), std::vector<std::string>{"Test.Qo3"});  // no temporary left
    EXPECT_EQ(gConfigFiles.currentFileName, path);
    EXPECT_TRUE(sink.errors.empty());
}

// A table without transfers is a valid file. Loading it over a filled table proves that a load
// replaces the former transfers instead of adding to them.
TEST_F(ConfigFileTest, AnEmptyTableSavesTwoLinesThatEmptyTheTable) {
    const std::string empty = Save();
    EXPECT_EQ(empty, "VERSION QOR :1\r\nNOMBRE DE TRANSFERTS :0\r\n");
    RunScript(DefaultScript());
    ASSERT_EQ(LoadConfigBytes(empty, buffer), "");
    EXPECT_EQ(gTable.Count, 0);
    // The count and the name list are separate data, so both have to be emptied.
    EXPECT_EQ(ListCount(gTable.Names), 0);
}

TEST_F(ConfigFileTest, SaveThenLoadGivesBackEveryValue) {
    std::vector<double> wide(MaxDegree + 1);
    // Fills a polynomial of the highest degree with values of alternating sign and growing
    // exponent: 1/3, then -1.7/4 = -0.425, and so on.
    for (int j = 0; j <= MaxDegree; ++j) wide[static_cast<std::size_t>(j)] = std::pow(-1.7, j) / (j + 3);
    // Together with its label this name fills the written line exactly to MaxWrittenLineText. It
    // goes into slot 3, hence the index in the label; one more character is refused, as a later
    // test shows.
    const std::string longest(MaxWrittenLineText - std::string("TRF(3).NOM : ").size(), 'L');
    AddTransfer("G", {1, 1, 1.0}, 0.0, {0.1, 1.0 / 3.0}, {0.0, 2.0, 1.0});
    AddTransfer(test::Cp("HÉè€"), {2, 4, 0.1}, 0.0, wide, {1.0});
    // Extremes of a double: a huge value, the smallest subnormal and a negative zero. The type 7
    // and transformation -3 show that these two integers are stored without a range check, as do
    // the int32 limits of K.
    AddTransfer(longest, {7, -3, 2.5e-7}, 1.0 / 3.0, {-1e300, 5e-324, -0.0}, wide);
    AddTransfer("K",
                {std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max(),
                 123456.789012345678},
                -12.5, {1.0}, {1.0});
    const TableSnapshot saved = Snapshot();
    const std::string bytes = Save();

    // Emptied first, so that what is compared below can only have come from the bytes.
    InitTransferTable();
    ASSERT_EQ(LoadConfigBytes(bytes, buffer), "");
    const TableSnapshot loaded = Snapshot();
    ASSERT_EQ(loaded.count, 4);
    EXPECT_EQ(loaded.names, saved.names);
    for (std::size_t k = 0; k < 4; ++k) {
        SCOPED_TRACE(k + 1);
        const Transfer& s = saved.transfers[k];
        const Transfer& l = loaded.transfers[k];
        EXPECT_EQ(loaded.kinds[k].kind, saved.kinds[k].kind);
        EXPECT_EQ(loaded.kinds[k].transformation, saved.kinds[k].transformation);
        // Reals are written with 15 significant digits, so the period, the delay and the
        // coefficients are compared with their rounded originals, not with the exact ones.
        EXPECT_EQ(loaded.kinds[k].period, Rounded15(saved.kinds[k].period));
        EXPECT_EQ(l.delay, Rounded15(s.delay));
        for (const auto& [a, b] : {std::pair{&s.numerator, &l.numerator}, {&s.denominator, &l.denominator}}) {
            // Asserted before the loop, which runs to the saved degree and would otherwise compare
            // coefficients that were not loaded.
            ASSERT_EQ(b->degree, a->degree);
            for (int j = 0; j <= a->degree; ++j)
                EXPECT_EQ(b->coeff[static_cast<std::size_t>(j)],
                          Rounded15(a->coeff[static_cast<std::size_t>(j)]))
                    << j;
        }
    }
    // 0.1 needs fewer than 15 digits and comes back exactly; 1/3 in the next line comes back cut
    // to fifteen threes.
    EXPECT_EQ(gTable.Transfers[1].numerator.coeff[0], 0.1);
    EXPECT_EQ(gTable.Transfers[1].numerator.coeff[1], 0.333333333333333);
    EXPECT_EQ(Save(), bytes);  // what was read writes the same file again
}

TEST_F(ConfigFileTest, ReadingAcceptsMoreThanItWrites) {
    struct Case {
        const char* what;
        std::string file;
        // The value expected from the TECH line: 1.0 where the case leaves that line alone.
        double period;
    };
    // A label may stand anywhere in its line, and the number is read after it: +25e-1 gives 2.5.
    // The two cut cases end inside the last CR LF, and a lone CR must not spoil the number before
    // it. With one transfer announced, reading the transfers ends at Den(2), and what follows is
    // ignored here because it opens no BOUCLES FERMEES section.
    const Case cases[] = {
        {"version 7", WithLine(ExampleFile, 1, "VERSION QOR :7"), 1.0},
        {"label inside the line", WithLine(ExampleFile, 6, "xx TRF(1).TECH : 2.5"), 2.5},
        {"small exponent letter", WithLine(ExampleFile, 6, "TRF(1).TECH :+25e-1"), 2.5},
        {"cut after the last CR", ExampleFile.substr(0, ExampleFile.size() - 1), 1.0},
        {"no final line break", ExampleFile.substr(0, ExampleFile.size() - 2), 1.0},
        {"lines after the last value", ExampleFile + "TRF(2).NOM : X\r\n\r\nanything", 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this reset, a case could pass on the values loaded by the one before.
        InitTransferTable();
        ASSERT_EQ(LoadConfigBytes(c.file, buffer), "");
        ASSERT_EQ(gTable.Count, 1);
        EXPECT_EQ(TransferName(1), "G");
        EXPECT_EQ(gTable.Kinds[1].period, c.period);
        EXPECT_EQ(gTable.Transfers[1].denominator.degree, 2);
        // The last value of the file, the one next to the cuts.
        EXPECT_EQ(gTable.Transfers[1].denominator.coeff[2], 1.0);
    }
}

TEST_F(ConfigFileTest, AFailedLoadAtAnyLineLeavesTheTableAsItWas) {
    // Two transfers of different degrees make a file of 2 + 10 + 12 = 24 lines, so the loop below
    // damages each kind of line at more than one index or degree.
    RunScript({"A=1/(p+1)", "B=(p+3)/(p*p+p+4)"});
    gTable.Kinds[2] = {2, 3, 0.25};
    const std::string file = Save();
    const std::vector<std::string> lines = SplitLines(file);

    InitTransferTable();
    RunScript(DefaultScript());
    const TableSnapshot before = Snapshot();
    // Each line is damaged in two ways: replaced by a text without its label, then removed with
    // everything after it. Both must name line n. A late n matters most, because by then nearly
    // the whole file has been read and the table must still be untouched.
    for (std::size_t n = 1; n <= lines.size(); ++n) {
        SCOPED_TRACE(n);
        const std::string expected = "probleme de lecture / ecriture a la ligne " + std::to_string(n);
        EXPECT_EQ(LoadConfigBytes(WithLine(file, n, "?"), buffer), expected);
        EXPECT_TRUE(SameTable(Snapshot(), before));
        // The first n - 1 lines, so line n is the first one missing. For n = 1 the text is empty.
        const std::vector<std::string> head(lines.begin(), lines.begin() + static_cast<long>(n) - 1);
        EXPECT_EQ(LoadConfigBytes(JoinLines(head), buffer), expected);
        EXPECT_TRUE(SameTable(Snapshot(), before));
    }
    EXPECT_TRUE(sink.errors.empty());  // the in-memory load leaves showing to its caller
}

TEST_F(ConfigFileTest, UnreadableFilesNameTheirLine) {
    std::string blankInserted = ExampleFile;
    // Puts an empty line in sixth place. It is not skipped: it takes the number 6 and lacks the
    // label due there.
    blankInserted.insert(ExampleFile.find("TRF(1).TECH"), "\r\n");
    std::string twoAnnounced = WithLine(ExampleFile, 2, "NOMBRE DE TRANSFERTS :2");
    struct Case {
        const char* what;
        std::string file;
        int line;
    };
    // Labels must match in case, index and, for the name, the blank after the colon. A number must
    // take up the rest of its line, which is why 1.0 fails as an integer. Counts and degrees of 51
    // or below zero are refused at their own line, before any slot or coefficient is indexed with
    // them.
    const Case cases[] = {
        {"empty file", "", 1},
        {"no blank after the name label", WithLine(ExampleFile, 3, "TRF(1).NOM :G"), 3},
        {"label in lower case", WithLine(ExampleFile, 3, "trf(1).nom : G"), 3},
        {"another index", WithLine(ExampleFile, 3, "TRF(2).NOM : G"), 3},
        {"a character after the number", WithLine(ExampleFile, 6, "TRF(1).TECH : 1.5x"), 6},
        {"empty value", WithLine(ExampleFile, 6, "TRF(1).TECH :"), 6},
        {"real for an integer", WithLine(ExampleFile, 4, "TRF(1).TYPE DE TRANSFERT : 1.0"), 4},
        {"count 51", WithLine(ExampleFile, 2, "NOMBRE DE TRANSFERTS :51"), 2},
        {"negative count", WithLine(ExampleFile, 2, "NOMBRE DE TRANSFERTS :-1"), 2},
        {"degree 51", WithLine(ExampleFile, 8, "TRF(1).ORDRE NUM : 51"), 8},
        {"negative degree", WithLine(ExampleFile, 10, "TRF(1).ORDRE DEN : -1"), 10},
        {"blank line inserted", blankInserted, 6},
        {"a transfer missing", twoAnnounced, 14},
    };
    RunScript(DefaultScript());
    const TableSnapshot before = Snapshot();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(LoadConfigBytes(c.file, buffer),
                  "probleme de lecture / ecriture a la ligne " + std::to_string(c.line));
        EXPECT_TRUE(SameTable(Snapshot(), before));
    }
}

TEST_F(ConfigFileTest, FilesTooLargeAreRefused) {
    RunScript(DefaultScript());
    const TableSnapshot before = Snapshot();
    std::string manyLines = "VERSION QOR :1\r\n";
    // With the version line this makes MaxBufferLines + 1 lines, one more than the buffer takes.
    for (int k = 0; k < MaxBufferLines; ++k) manyLines += "\r\n";
    struct Case {
        const char* what;
        std::string bytes;
        const char* message;
    };
    // The limits are tested from both sides: 8,000,000 bytes are too many, while one byte less is
    // accepted as a size and fails later, on the content of its first line.
    const Case cases[] = {
        {"8,000,000 bytes", std::string(8'000'000, ' '), "Fichier Trop Volumineux"},
        {"7,999,999 bytes", std::string(7'999'999, ' '), "probleme de lecture / ecriture a la ligne 1"},
        {"500,001 lines", manyLines, "Fichier Trop Volumineux"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(LoadConfigBytes(c.bytes, buffer), c.message);
        EXPECT_TRUE(SameTable(Snapshot(), before));
    }
    // Measured while the buffer still holds its storage: the last case of the loop was refused for
    // its lines, not its bytes, and the check below depends on that.
    const std::int64_t held = AllocatedBytes;
    EXPECT_EQ(LoadConfigBytes(std::string(8'000'000, ' '), buffer), "Fichier Trop Volumineux");
    EXPECT_TRUE(buffer.bytes.IsNull());  // the storage is given back
    // In whole bytes, being less than held - capacity + 1 means that at least the full capacity
    // was released.
    EXPECT_LT(AllocatedBytes, held - LineBufferCapacity + 1);
}

TEST_F(ConfigFileTest, LoadedValuesAreBoundedAndNamesFreeNamingTheLineAndTheValue) {
    // Two transfers: A = 1/(p+1) on lines 3..12, B = 1 from line 13.
    RunScript({"A=1/(p+1)", "B=1"});
    const std::string two = Save();
    ASSERT_EQ(SplitLines(two).at(12), "TRF(2).NOM : B");
    const std::string line = "probleme de lecture / ecriture a la ligne ";
    const std::string period = " : periode hors limites (1E-9 a 1E9 s) : ";
    const std::string delay = " : retard hors limites (-1E9 a 1E9 s) : ";
    struct Case {
        std::string file;
        std::string message;
    };
    const Case cases[] = {
        {WithLine(ExampleFile, 6, "TRF(1).TECH : 0"), line + "6" + period + "0"},
        {WithLine(ExampleFile, 6, "TRF(1).TECH : -0"), line + "6" + period + "0"},
        {WithLine(ExampleFile, 6, "TRF(1).TECH : -1"), line + "6" + period + "-1"},
        {WithLine(ExampleFile, 6, "TRF(1).TECH : 1e-300"), line + "6" + period + "1E-300"},
        {WithLine(ExampleFile, 6, "TRF(1).TECH : 1e300"), line + "6" + period + "1E300"},
        {WithLine(ExampleFile, 6, "TRF(1).TECH : 9.99999999999999E-0010"),
         line + "6" + period + "9.99999999999999E-10"},
        {WithLine(ExampleFile, 6, "TRF(1).TECH : 1.00000000000001E+0009"),
         line + "6" + period + "1000000000.00001"},
        {WithLine(ExampleFile, 7, "TRF(1).RETARD : 1e300"), line + "7" + delay + "1E300"},
        {WithLine(ExampleFile, 7, "TRF(1).RETARD : -1e300"), line + "7" + delay + "-1E300"},
        {WithLine(ExampleFile, 7, "TRF(1).RETARD : 1.1e9"), line + "7" + delay + "1100000000"},
        {WithLine(ExampleFile, 3, "TRF(1).NOM : P"), line + "3 : nom reserve : P"},
        {WithLine(ExampleFile, 3, "TRF(1).NOM : Z"), line + "3 : nom reserve : Z"},
        {WithLine(ExampleFile, 3, "TRF(1).NOM : W"), line + "3 : nom reserve : W"},
        {WithLine(ExampleFile, 3, "TRF(1).NOM : PI"), line + "3 : nom reserve : PI"},
        {WithLine(two, 13, "TRF(2).NOM : A"), line + "13 : nom en double : A"},
        {WithLine(WithLine(two, 16, "TRF(2).TECH : 0"), 13, "TRF(2).NOM : A"),
         line + "13 : nom en double : A"},
        {WithLine(two, 16, "TRF(2).TECH : 0"), line + "16" + period + "0"},
    };
    InitTransferTable();
    RunScript(DefaultScript());
    // Gives slot 2 a type, transformation and period of its own, so that a refused load that reset
    // them would be noticed.
    gTable.Kinds[2] = {2, 3, 0.25};
    const TableSnapshot before = Snapshot();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(LoadConfigBytes(c.file, buffer), c.message);
        EXPECT_TRUE(SameTable(Snapshot(), before));
    }

    // The bounds themselves, a negative delay (a quotient gives one), a name that merely
    // contains a reserved one, and names differing in case all load.
    const Case accepted[] = {
        {WithLine(WithLine(ExampleFile, 6, "TRF(1).TECH : 1E-9"), 7, "TRF(1).RETARD : -1E9"), ""},
        {WithLine(WithLine(ExampleFile, 6, "TRF(1).TECH : 1E9"), 7, "TRF(1).RETARD : 1E9"), ""},
        {WithLine(ExampleFile, 7, "TRF(1).RETARD : -5"), ""},
        {WithLine(ExampleFile, 3, "TRF(1).NOM : PID"), ""},
        {WithLine(two, 13, "TRF(2).NOM : a"), ""},
    };
    for (const Case& c : accepted) {
        SCOPED_TRACE(c.file.substr(0, 120));
        EXPECT_EQ(LoadConfigBytes(c.file, buffer), "");
    }
}

// A table whose delays come from formulas (a quotient subtracts delays) saves to a file that
// loads again.
TEST_F(ConfigFileTest, AFileTheSystemWroteAlwaysLoads) {
    // 1/G negates this delay, giving -1e6, and G*G*G adds it three times, giving 3e6. Both lie
    // well inside the ±1E9 s that a load accepts.
    AddTransfer("G", {1, 1, 1.0}, 1e6, {1.0}, {1.0, 1.0});  // the inspector's largest delay
    RunScript({"H=1/G", "K=G*G*G", "D=Z/(Z-0.5)"});
    // Exactly on the upper bound for periods, which counts as inside for the save as well as for
    // the load.
    gTable.Kinds[1].period = 1e9;  // the conversion dialog's largest period
    const TableSnapshot saved = Snapshot();
    EXPECT_EQ(gTable.Transfers[2].delay, -1e6);
    EXPECT_EQ(gTable.Transfers[3].delay, 3e6);
    const std::string bytes = Save();
    InitTransferTable();
    ASSERT_EQ(LoadConfigBytes(bytes, buffer), "");
    EXPECT_EQ(Snapshot().names, saved.names);
    EXPECT_EQ(gTable.Transfers[2].delay, -1e6);
    EXPECT_EQ(gTable.Kinds[1].period, 1e9);
}

// Runs `open` on its own thread: one that waited on the FIFO fails the test instead of hanging
// it, a writer then letting it go.
std::string WithoutWaiting(const std::string& fifo, const std::function<std::string()>& open) {
    // launch::async forces a separate thread at once; a deferred call would run inside the wait
    // and could block the test itself.
    auto opening = std::async(std::launch::async, open);
    // A future made by std::async waits for its thread when destroyed, so merely returning after
    // the timeout would hang too. The blocked opening has to be released first.
    if (opening.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        ADD_FAILURE() << "the opening waited";
        // Opening the other end of the FIFO lets a blocked reader proceed; O_NONBLOCK keeps this
        // thread from waiting in its turn.
        const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        opening.wait();
        ::close(writer);
    }
    return opening.get();
}

TEST_F(ConfigFileTest, OpeningWhatIsNotARegularFileIsRefusedAtOnceNamingIt) {
    const std::string fifo = PathOf("fifo.Qo3");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directory(PathOf("folder.Qo3"));
    // Placed directly in /tmp because sun_path holds only about a hundred bytes, which the test's
    // own folder might exceed. The process id keeps simultaneous runs apart.
    const std::string socketPath = "/tmp/qor-storage-" + std::to_string(::getpid()) + ".Qo3";
    ::unlink(socketPath.c_str());
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The extra byte is the terminating null.
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_EQ(::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    const std::string unreadable = "lecture fichier impossible ";
    struct Case {
        std::string path;
        std::string message;
    };
    // One path for each refused type, with the type named in the message. Reading /dev/zero would
    // never reach an end, so the type has to be checked before the content.
    const Case cases[] = {
        {fifo, unreadable + fifo + " : la source est un tube nomme (FIFO)"},
        {socketPath, unreadable + socketPath + " : la source est une socket"},
        {"/dev/null", unreadable + "/dev/null : la source est un peripherique"},
        {"/dev/zero", unreadable + "/dev/zero : la source est un peripherique"},
        {PathOf("folder.Qo3"), unreadable + PathOf("folder.Qo3") + " : la source est un dossier"},
    };
    RunScript(DefaultScript());
    const TableSnapshot before = Snapshot();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Cleared for each path, so that exactly two messages are expected, one from either way of
        // opening.
        sink.errors.clear();
        // The dialog's command, and the program's argument.
        EXPECT_EQ(WithoutWaiting(fifo, [&] { return Ouvrir1Click(c.path); }), c.message);
        EXPECT_EQ(WithoutWaiting(fifo, [&] { return OpenNamedConfigFile(c.path); }), c.message);
        EXPECT_EQ(sink.errors, (std::vector<std::string>{c.message, c.message}));
        EXPECT_TRUE(SameTable(Snapshot(), before));
    }
    // The refusal left the FIFO in place.
    EXPECT_TRUE(fs::is_fifo(fifo));
    ::close(socket);
    ::unlink(socketPath.c_str());

    // The name is shown in the encoding of the messages.
    const std::string accented = PathOf("d\xC3\xA9j\xC3\xA0");
    fs::create_directory(accented);
    // The folder is created under its UTF-8 name, but the message carries one byte per accented
    // letter: C3 A9 becomes E9 and C3 A0 becomes E0.
    EXPECT_EQ(Ouvrir1Click(accented), unreadable + PathOf("d\xE9j\xE0") + " : la source est un dossier");
}

TEST_F(ConfigFileTest, SlotsAfterTheNewCountKeepTheirContent) {
    RunScript(DefaultScript());
    const TableSnapshot before = Snapshot();
    ASSERT_EQ(LoadConfigBytes(ExampleFile, buffer), "");
    const TableSnapshot after = Snapshot();
    EXPECT_EQ(after.count, 1);
    EXPECT_EQ(after.names, std::vector<std::string>{"G"});
    // Indices 1 and 2 are slots 2 and 3. The example fills slot 1 alone, so a load writes the
    // slots it announces and leaves the polynomials beyond them alone.
    for (std::size_t k = 1; k < 3; ++k) {
        EXPECT_TRUE(SamePolynomial(after.transfers[k].numerator, before.transfers[k].numerator));
        EXPECT_TRUE(SamePolynomial(after.transfers[k].denominator, before.transfers[k].denominator));
    }
}

TEST_F(ConfigFileTest, SaveRefusesWhatWouldNotReadBackAndWritesNothing) {
    const std::string path = PathOf("former.Qo3");
    WriteFileBytes(path, "former content");
    // One character more than the longest name that fits. The transfer goes into slot 2, but the
    // label has the same length for any one-digit index.
    const std::string tooLong(MaxWrittenLineText - std::string("TRF(1).NOM : ").size() + 1, 'N');
    const std::string outOfBounds =
        "Valeur infinie, indefinie ou hors limites dans le transfert G, rien n'est enregistre";
    struct Case {
        const char* what;
        std::string name;
        double coefficient;
        std::string message;
        // Valid defaults, so a case states a delay or a period only when that is what it tests.
        double delay = 0.0;
        double period = 1.0;
    };
    // The save applies the bounds of the load, so it does not produce a file that would be refused
    // later. A line break inside a name would split its line in two; the message shows such a name
    // without the break, A\rB as AB.
    const Case cases[] = {
        {"delay beyond 1E9 s", "G", 1.0, outOfBounds, 1.5e9},
        {"delay below -1E9 s", "G", 1.0, outOfBounds, -1.5e9},
        {"period below 1E-9 s", "G", 1.0, outOfBounds, 0.0, 5e-10},
        {"period beyond 1E9 s", "G", 1.0, outOfBounds, 0.0, 2e9},
        {"name too long", tooLong, 1.0,
         "Nom de transfert trop long pour le fichier, rien n'est enregistre : " + tooLong},
        {"name with a carriage return", "A\rB", 1.0,
         "Nom de transfert vide ou avec fin de ligne, rien n'est enregistre : AB"},
        {"name with a line feed", "A\nB", 1.0,
         "Nom de transfert vide ou avec fin de ligne, rien n'est enregistre : AB"},
        {"empty name", "", 1.0, "Nom de transfert vide ou avec fin de ligne, rien n'est enregistre : "},
        {"infinite coefficient", "G", HUGE_VAL,
         "Valeur infinie, indefinie ou hors limites dans le transfert G, rien n'est enregistre"},
        {"coefficient not a number", "G", std::nan(""),
         "Valeur infinie, indefinie ou hors limites dans le transfert G, rien n'est enregistre"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        InitTransferTable();
        sink.errors.clear();
        // A valid transfer comes first, so the refusal arises at the second one. Even then nothing
        // of the first may have reached the disk.
        AddTransfer("OK", {}, 0.0, {1.0}, {1.0});
        AddTransfer(c.name, {1, 1, c.period}, c.delay, {1.0, c.coefficient}, {1.0});
        EXPECT_EQ(Fermer1Click(path), c.message);
        // The message shown is cut to 255 characters while the returned one is whole; the case
        // with the long name makes the difference matter.
        EXPECT_EQ(sink.errors, std::vector<std::string>{c.message.substr(0, 255)});
        EXPECT_EQ(ReadFileBytes(path), "former content");
        // The listing proves that no temporary file was left beside the old one.
        EXPECT_EQ(FilesInDir(), std::vector<std::string>{"former.Qo3"});
    }
}

TEST_F(ConfigFileTest, TheFileCommands) {
    EXPECT_EQ(gConfigFiles.currentFileName, "Test.Qo3");
    EXPECT_EQ(gConfigFiles.defaultExtension, "Qo3");
    RunScript(DefaultScript());
    const TableSnapshot before = Snapshot();

    // A name typed into the dialog for a file that does not exist: nothing at all.
    const std::string absent = PathOf("absent.Qo3");
    EXPECT_EQ(Ouvrir1Click(absent), "");
    // The name is taken over although nothing was read, so it becomes the current file.
    EXPECT_EQ(gConfigFiles.currentFileName, absent);
    EXPECT_TRUE(sink.errors.empty());
    EXPECT_TRUE(SameTable(Snapshot(), before));

    const std::string folderRefusal =
        "lecture fichier impossible " + dir.string() + " : la source est un dossier";
    const std::string writeFailure = "Pb Ecriture fichier " + PathOf("no-such-folder/t.Qo3");
    EXPECT_EQ(Ouvrir1Click(dir.string()), folderRefusal);
    EXPECT_EQ(Fermer1Click(PathOf("no-such-folder/t.Qo3")), writeFailure);
    // Both failures were shown once, in the order of the commands, and the absent file above added
    // nothing.
    EXPECT_EQ(sink.errors, (std::vector<std::string>{folderRefusal, writeFailure}));
    EXPECT_TRUE(SameTable(Snapshot(), before));

    const std::string bad = PathOf("bad.Qo3");
    WriteFileBytes(bad, WithLine(ExampleFile, 9, "TRF(1).Num(0) : x"));
    EXPECT_EQ(Ouvrir1Click(bad), "probleme de lecture / ecriture a la ligne 9");
    EXPECT_TRUE(SameTable(Snapshot(), before));

    const std::string saved = PathOf("saved.Qo3");
    ASSERT_EQ(Fermer1Click(saved), "");
    EXPECT_FALSE(gConfigFiles.buffer.bytes.IsNull());  // kept for the next command
    // Empties the table so that the names checked below must come from the saved file.
    InitTransferTable();
    ASSERT_EQ(Ouvrir1Click(saved), "");
    EXPECT_EQ(Snapshot().names, before.names);

    const std::string huge = PathOf("huge.Qo3");
    WriteFileBytes(huge, std::string(8'000'000, 'x'));
    // The command adds the path to the message, which the in-memory load gives without one. As
    // there, a text that is too large also releases the buffer.
    EXPECT_EQ(Ouvrir1Click(huge), "Fichier Trop Volumineux : " + huge);
    EXPECT_TRUE(gConfigFiles.buffer.bytes.IsNull());
}

// Acts as a writer that breaks down midway: half of the chunk really reaches the file before the
// failure is reported, so there is a partial temporary to clean up. The result of fwrite does not
// matter, since false is returned in any case.
bool WriteHalfThenFail(std::FILE* file, std::string_view chunk) {
    (void)std::fwrite(chunk.data(), 1, chunk.size() / 2, file);
    return false;
}

TEST_F(ConfigFileTest, AFailedSaveKeepsTheFormerFile) {
    const std::string path = PathOf("keep.Qo3");
    WriteFileBytes(path, ExampleFile);
    // The bytes go to a temporary first, so the failure leaves the former file whole, and the
    // listing below shows that the partial one is removed.
    EXPECT_EQ(ReplaceFileBytes(path, std::string(200'000, 'n'), WriteHalfThenFail), "Pb Ecriture fichier");
    EXPECT_EQ(ReadFileBytes(path), ExampleFile);
    EXPECT_EQ(FilesInDir(), std::vector<std::string>{"keep.Qo3"});

    // A folder cannot be replaced by a file: nothing is written.
    fs::create_directory(PathOf("folder"));
    // Called without a writer, so the default one is used; the refusal comes from the destination
    // being a folder.
    EXPECT_EQ(ReplaceFileBytes(PathOf("folder"), "x"),
              "Pb Ecriture fichier : la destination est un dossier, rien n'est ecrit");
    EXPECT_EQ(FilesInDir(), (std::vector<std::string>{"folder", "keep.Qo3"}));

    // Another file where the temporary would go is left alone.
    WriteFileBytes(path + ".~1", "someone else's");
    // The save must succeed although the name ending in .~1 is taken, so it has to use another
    // temporary name rather than overwrite or delete that file.
    EXPECT_EQ(ReplaceFileBytes(path, "new"), "");
    EXPECT_EQ(ReadFileBytes(path), "new");
    EXPECT_EQ(ReadFileBytes(path + ".~1"), "someone else's");
    EXPECT_EQ(FilesInDir(), (std::vector<std::string>{"folder", "keep.Qo3", "keep.Qo3.~1"}));
}

}  // namespace
}  // namespace qor
