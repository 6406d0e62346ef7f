// Every output of qor-cli freq and time pinned to the bit: the CSV text and the pixels of the
// PNG picture of fixed commands, against figures recorded in tests/data/pinned_outputs.txt.
// Changes to the speed of the evaluation, the integrator, the drawings or the writers must
// leave every one of them as it is.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include <unistd.h>

#include "app/FileCommands.h"
#include "tests/plot/PngTestSupport.h"
#include "tests/responses/PlotResponsesTest.h"
#include "tests/support/CliRunner.h"

namespace qor {
namespace {

using test::CliRun;
using test::RunTool;

// The four benchmark transfers G1, G2, G10, G20, the order-10 one with a delay of 0.35 s as GR,
// and two discrete ones: HD of period 0.1 and HE of period 0.5.
const std::string Workload = "tests/data/workload.Qo3";

struct Figure {
    std::size_t size = 0;
    std::uint64_t hash = 0;
    friend bool operator==(const Figure&, const Figure&) = default;
};

// FNV-1a over the bytes.
Figure FigureOf(const void* data, std::size_t size) {
    std::uint64_t hash = 0xcbf29ce484222325u;
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 0x100000001b3u;
    return {size, hash};
}

std::string Line(const std::string& name, const Figure& f) {
    std::ostringstream line;
    line << name << ' ' << f.size << ' ' << std::hex << f.hash;
    return line.str();
}

// name -> figure, from lines "name size hash" (hash in hexadecimal).
std::map<std::string, Figure> Recorded() {
    std::map<std::string, Figure> figures;
    std::ifstream file("tests/data/pinned_outputs.txt");
    std::string name;
    Figure f;
    while (file >> name >> std::dec >> f.size >> std::hex >> f.hash) figures[name] = f;
    return figures;
}

struct Case {
    const char* name;
    std::vector<std::string> args;
};

class PinnedOutputTest : public test::PlotResponsesTest {
protected:
    void TearDown() override {
        std::filesystem::remove(PicturePath());
        ResetConfigFileState();  // every case loads the workload file
        PlotResponsesTest::TearDown();
    }
    // One file per process: the cases of this suite and of other builds may run at once.
    static std::string PicturePath() {
        const std::string name = "qor_pinned_outputs_" + std::to_string(::getpid()) + ".png";
        return (std::filesystem::temp_directory_path() / name).string();
    }
    void Check(const std::string& name, const Figure& actual) {
        const auto found = recorded.find(name);
        ASSERT_NE(found, recorded.end()) << "not recorded: " << Line(name, actual);
        EXPECT_EQ(found->second, actual)
            << "recorded " << Line(name, found->second) << ", now " << Line(name, actual);
    }
    const std::map<std::string, Figure> recorded = Recorded();
};

TEST_F(PinnedOutputTest, CsvTextIsUnchanged) {
    const std::vector<std::string> load = {"--load", Workload};
    const auto with = [&](std::vector<std::string> args) {
        args.insert(args.begin() + 1, load.begin(), load.end());
        return args;
    };
    const Case cases[] = {
        {"freq_default", {"freq"}},
        {"freq_workload", with({"freq", "--points", "5000", "G1", "G2", "G10", "G20"})},
        {"freq_composite",
         with({"freq", "--points", "5000", "G1/(1+G1)", "G2/(1+G2)", "G10/(1+G10)", "G20/(1+G20)"})},
        // Delays, discrete periods, the bare Z, numerators and denominators, an odd count.
        {"freq_mixed", with({"freq", "--points", "777", "--w0", "0.003", "--w1", "3000", "GR", "HD",
                             "G10*GR/(1+HD)+HE", "_NGR/_DG20-P*G2+PI"})},
        // Constants and variables alone, a curve that is exactly 0, and repeated operands.
        {"freq_operands", with({"freq", "--points", "301", "--w0", "0.5", "--w1", "40", "--", "G1-G1", "3",
                                "HE*HE/(HE-1/Z)+Z", "-(W*G2*G2*G2)"})},
        {"time_default", {"time"}},
        {"time_workload", with({"time", "--duration", "10", "G1", "G2", "G10"})},
        {"time_impulse", with({"time", "--type", "impulse", "--duration", "25", "G10", "G20", "G2"})},
        {"time_ramp", with({"time", "--type", "ramp", "--duration", "7", "G20", "HD", "HE", "3"})},
        {"time_closed_loop", with({"time", "--duration", "40", "G10/(1+G10)", "G20*4/(1+G20*4)"})},
        // The delayed response's second integration, beside its undelayed transfer.
        {"time_delayed", with({"time", "--duration", "6", "GR", "G10", "GR*G2"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CliRun r = RunTool(c.args);
        ASSERT_EQ(r.status, 0) << r.err;
        Check(c.name, FigureOf(r.out.data(), r.out.size()));
    }
}

TEST_F(PinnedOutputTest, PicturePixelsAreUnchanged) {
    const std::string png = PicturePath();
    const auto with = [&](std::vector<std::string> args) {
        const std::vector<std::string> more = {"--load", Workload, "--png", png};
        args.insert(args.begin() + 1, more.begin(), more.end());
        return args;
    };
    // Twice the design size, drawn at scale 1 as before pictures were scaled with their size.
    const std::vector<std::string> large = {"--size", "1050x620", "--scale", "1"};
    const auto big = [&](std::vector<std::string> args) {
        args.insert(args.begin() + 1, large.begin(), large.end());
        return with(std::move(args));
    };
    // Twice the design size at the scale it gives: text and lines twice as large.
    const auto doubled = [&](std::vector<std::string> args) {
        args.insert(args.begin() + 1, {"--size", "1050x620"});
        return with(std::move(args));
    };
    const Case cases[] = {
        {"png_bode_default", with({"freq"})},
        {"png_bode_workload", big({"freq", "--points", "5000", "G1", "G2", "G10", "G20"})},
        // The phase restarts at -90 degrees from the first visible point of a zoom.
        {"png_bode_zoom_phase",
         big({"freq", "--points", "5000", "--zoom", "-1,3,-400,-60,2", "G1", "G2", "G10", "G20"})},
        {"png_bode_zoom_gain",
         big({"freq", "--points", "5000", "--zoom", "-3,0.5,-30,5,1", "G10/(1+G10)", "GR", "HD"})},
        {"png_black", big({"freq", "--type", "black", "--points", "2000", "G2", "G10", "GR"})},
        {"png_nyquist_zoom", big({"freq", "--type", "nyquist", "--points", "3000", "--zoom", "-1.5,1.5,-2,1",
                                  "G1/(1+G1)", "G10/(1+G10)", "HD", "GR"})},
        {"png_time_default", with({"time"})},
        {"png_time_workload", big({"time", "--duration", "10", "G1", "G2", "G10"})},
        {"png_time_zoom", big({"time", "--duration", "5", "--zoom", "0.5,3,-0.2,1.5", "G20", "HD"})},
        {"png_bode_workload_x2", doubled({"freq", "--points", "5000", "G1", "G2", "G10", "G20"})},
        {"png_time_workload_x2", doubled({"time", "--duration", "10", "G1", "G2", "G10"})},
        {"png_bode_mono", with({"freq", "--mono", "--points", "2000", "G1", "G2", "G10", "G20"})},
        {"png_time_mono", with({"time", "--mono", "--duration", "10", "G1", "G2", "G10", "HD"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CliRun r = RunTool(c.args);
        ASSERT_EQ(r.status, 0) << r.err;
        test::PngPicture picture;
        ASSERT_TRUE(test::ReadPng(png, picture));
        std::vector<std::uint32_t> header = {static_cast<std::uint32_t>(picture.width),
                                             static_cast<std::uint32_t>(picture.height)};
        header.insert(header.end(), picture.pixels.begin(), picture.pixels.end());
        Check(c.name, FigureOf(header.data(), header.size() * sizeof(std::uint32_t)));
    }
}

// The SVG documents, written on the output, to the byte.
TEST_F(PinnedOutputTest, VectorPicturesAreUnchanged) {
    const std::vector<std::string> load = {"--load", Workload, "--svg", "-"};
    const auto with = [&](std::vector<std::string> args) {
        args.insert(args.begin() + 1, load.begin(), load.end());
        return args;
    };
    const Case cases[] = {
        {"svg_bode_default", {"freq", "--svg", "-"}},
        {"svg_bode_workload", with({"freq", "--points", "5000", "G1", "G2", "G10", "G20"})},
        {"svg_nyquist_mono_zoom",
         with({"freq", "--type", "nyquist", "--mono", "--zoom", "-1.5,1.5,-2,1", "G1/(1+G1)", "HD", "GR"})},
        {"svg_time_mono", with({"time", "--mono", "--duration", "10", "G1", "G2", "G10", "HD"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CliRun r = RunTool(c.args);
        ASSERT_EQ(r.status, 0) << r.err;
        ASSERT_EQ(r.out.rfind("<?xml", 0), 0u);
        Check(c.name, FigureOf(r.out.data(), r.out.size()));
    }
}

}  // namespace
}  // namespace qor
