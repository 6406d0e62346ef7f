// The default Bode, Black, Nyquist and step pictures and one picture of each plot aid against the
// reviewed files of tests/data, pixel for pixel, so that any change to the drawing shows up and is
// looked at before it is kept.
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "responses/FrequencyCurves.h"
#include "app/PlotPicture.h"
#include "responses/ResponseBuffers.h"
#include "responses/TimeSimulation.h"
#include "tests/plot/PngTestSupport.h"
#include "tests/responses/PlotResponsesTest.h"
#include "tests/support/CliRunner.h"
#include "app/FrequencyPanel.h"
#include "app/TimePanel.h"

namespace qor {
namespace {

struct GoldenCase {
    const char* name;  // tests/data/golden_<name>.png
    bool frequency;    // qor-cli freq, else qor-cli time
    int typeIndex;     // the plot type (0 Bode, 1 Black, 2 Nyquist) or the response (1 step)
};

// The case's name in test listings, in place of its bytes.
void PrintTo(const GoldenCase& c, std::ostream* out) {
    *out << c.name;
}

constexpr GoldenCase GoldenCases[] = {
    {"bode", true, 0},
    {"black", true, 1},
    {"nyquist", true, 2},
    {"step", false, 1},
};

std::string HexColor(std::uint32_t rgb) {
    char text[8];
    std::snprintf(text, sizeof text, "#%06X", static_cast<unsigned>(rgb & 0xFFFFFFu));
    return text;
}

// Empty when both pictures are the same; otherwise what differs, in words.
std::string Difference(const test::PngPicture& expected, const test::PngPicture& drawn) {
    std::ostringstream out;
    if (expected.width != drawn.width || expected.height != drawn.height) {
        out << "size " << drawn.width << "x" << drawn.height << " instead of " << expected.width << "x"
            << expected.height;
        return out.str();
    }
    std::size_t count = 0;
    std::size_t first = 0;
    for (std::size_t i = 0; i < expected.pixels.size(); ++i) {
        if (expected.pixels[i] == drawn.pixels[i]) continue;
        if (count++ == 0) first = i;
    }
    if (count == 0) return "";
    const std::size_t width = static_cast<std::size_t>(expected.width);
    out << count << " of " << expected.pixels.size() << " pixels differ, the first at (" << first % width
        << ", " << first / width << "): " << HexColor(drawn.pixels[first]) << " instead of "
        << HexColor(expected.pixels[first]);
    return out.str();
}

class GoldenPictureTest : public test::PlotResponsesTest, public ::testing::WithParamInterface<GoldenCase> {};

// The panel's default formulas and fields, the picture at the window's design size (525 x 310),
// written by the same export as qor-cli freq/time --png.
TEST_P(GoldenPictureTest, DefaultPictureIsTheReviewedOne) {
    const GoldenCase& c = GetParam();
    const std::string golden = std::string("tests/data/golden_") + c.name + ".png";  // from the project root
    // A file of this process alone: other builds may run the same test side by side.
    const std::string drawnPath = (std::filesystem::temp_directory_path() /
                                   ("qor_golden_" + std::to_string(::getpid()) + "_" + c.name + ".png"))
                                      .string();

    std::string failure;  // the export's message, empty on success
    if (c.frequency) {
        FrequencyRequest request;
        request.typeIndex = c.typeIndex;
        const FrequencyOutcome outcome = OkFreqClick(request);
        ASSERT_EQ(outcome.message, "");
        failure = ExportFrequencyPicture(outcome, PictureOptions{}, drawnPath);
    } else {
        TimeRequest request;
        request.typeIndex = c.typeIndex;
        const TimeOutcome outcome = OKTempClick(request);
        ASSERT_EQ(outcome.message, "");
        failure = ExportTimePicture(outcome, PictureOptions{}, drawnPath);
    }
    FreeAll();
    ASSERT_EQ(failure, "") << drawnPath;

    test::PngPicture expected;
    test::PngPicture drawn;
    ASSERT_TRUE(test::ReadPng(drawnPath, drawn)) << drawnPath;
    ASSERT_TRUE(test::ReadPng(golden, expected))
        << golden << " is missing or not a PNG; write it with: bash tests/data/regenerate_golden.sh";
    const std::string difference = Difference(expected, drawn);
    if (difference.empty()) {
        std::filesystem::remove(drawnPath);
        return;
    }
    ADD_FAILURE() << "The " << c.name << " picture no longer matches " << golden << ": " << difference
                  << ".\nThe new drawing is kept in " << drawnPath
                  << " for comparison. If the change to the drawing is intended and has been reviewed, "
                     "regenerate the golden pictures from the project root with\n"
                     "    bash tests/data/regenerate_golden.sh [path/to/qor-cli]\n"
                     "(default build/nogui/cli/qor-cli) and commit the new tests/data/golden_*.png.";
}

INSTANTIATE_TEST_SUITE_P(Defaults, GoldenPictureTest, ::testing::ValuesIn(GoldenCases),
                         [](const ::testing::TestParamInfo<GoldenCase>& param) {
                             return std::string(param.param.name);
                         });

// One picture per plot aid, drawn by qor-cli as tests/data/regenerate_golden.sh draws it.
struct AidGoldenCase {
    const char* name;               // tests/data/golden_<name>.png
    std::vector<std::string> args;  // qor-cli's, the --png option added
};

void PrintTo(const AidGoldenCase& c, std::ostream* out) {
    *out << c.name;
}

const std::string Loop = "10/(p*(p+2)*(p+5))";

const AidGoldenCase AidGoldenCases[] = {
    {"margins", {"freq", "--margins", "--", Loop}},
    {"nichols", {"freq", "--type", "black", "--nichols", "--", Loop}},
    {"criterion", {"freq", "--type", "nyquist", "--criterion", "--", "2/(p-1)"}},
    {"asymptotes", {"freq", "--asymptotes", "--", "10*(p+1)/(p*(p*p+0.4*p+4)*(p+20))"}},
    {"step_figures", {"time", "--figures", "--duration", "10", "--", "4/(p*p+1.2*p+4)"}},
    {"pzmap", {"pzmap", "--", "(p+3)/((p+1)*(p*p+2*p+5))", "(p-1)/((p+2)*(p+2))"}},
};

class AidGoldenPictureTest : public test::PlotResponsesTest,
                             public ::testing::WithParamInterface<AidGoldenCase> {
protected:
    void TearDown() override {
        ResetCompilationState();
        PlotResponsesTest::TearDown();
    }
};

TEST_P(AidGoldenPictureTest, AidPictureIsTheReviewedOne) {
    const AidGoldenCase& c = GetParam();
    const std::string golden = std::string("tests/data/golden_") + c.name + ".png";
    const std::string drawnPath = (std::filesystem::temp_directory_path() /
                                   ("qor_golden_" + std::to_string(::getpid()) + "_" + c.name + ".png"))
                                      .string();
    std::vector<std::string> args = c.args;
    args.insert(args.begin() + 1, {"--png", drawnPath});
    const test::CliRun run = test::RunTool(args);
    ASSERT_EQ(run.status, 0) << run.err;

    test::PngPicture expected;
    test::PngPicture drawn;
    ASSERT_TRUE(test::ReadPng(drawnPath, drawn)) << drawnPath;
    ASSERT_TRUE(test::ReadPng(golden, expected))
        << golden << " is missing or not a PNG; write it with: bash tests/data/regenerate_golden.sh";
    const std::string difference = Difference(expected, drawn);
    if (difference.empty()) {
        std::filesystem::remove(drawnPath);
        return;
    }
    ADD_FAILURE() << "The " << c.name << " picture no longer matches " << golden << ": " << difference
                  << ".\nThe new drawing is kept in " << drawnPath
                  << ". If the change is intended and has been reviewed, regenerate the golden pictures with "
                     "bash tests/data/regenerate_golden.sh and commit them.";
}

INSTANTIATE_TEST_SUITE_P(Aids, AidGoldenPictureTest, ::testing::ValuesIn(AidGoldenCases),
                         [](const ::testing::TestParamInfo<AidGoldenCase>& param) {
                             return std::string(param.param.name);
                         });

}  // namespace
}  // namespace qor
