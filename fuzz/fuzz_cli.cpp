// Fuzz target: qor-cli's command line, in-process through RunCli, one argument a line. The value
// of every option that names a file (--script, --load, --save, --csv, --png, --svg, --pdf,
// --design, --results, given apart or as --option=value) is replaced by one of a few names in a
// sandbox folder, chosen by the value's first byte: a script, a configuration file, a design
// script, a folder, a missing file, four outputs and a FIFO without a writer (which a read must
// refuse without waiting on it); "-", the standard output, stays as it is. The run must end with
// status 0, 1 or 2 (70, an internal fault, is a finding), never crash, and give back every
// counted byte.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/Cli.h"
#include "core/Memory.h"
#include "formula/TransferTable.h"
#include "app/PlotPicture.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t MostArguments = 32;
// Larger pictures take the same paths, only slower.
constexpr int LargestFuzzedArea = 400 * 300;

constexpr std::string_view FileOptions[] = {"--script", "--load", "--save",   "--csv",    "--png",
                                            "--svg",    "--pdf",  "--design", "--results"};
constexpr const char* SandboxNames[] = {"script.txt", "config.Qo3", "design.txt", "folder",  "missing",
                                        "out.csv",    "out.png",    "out.svg",    "out.pdf", "fifo.Qo3"};

const fs::path& Sandbox() {
    // Never destroyed, so that the removal when the fuzzer ends (its time or run count used up)
    // can still name it.
    static const fs::path* const folder = [] {
        auto* made = new fs::path(fs::temp_directory_path() / ("qor-fuzz-cli-" + std::to_string(::getpid())));
        fs::remove_all(*made);
        fs::create_directories(*made);
        std::atexit([] {
            std::error_code error;
            fs::remove_all(Sandbox(), error);
        });
        return made;
    }();
    return *folder;
}

// The sandbox as every run finds it.
void PrepareSandbox() {
    const fs::path& dir = Sandbox();
    std::error_code error;
    for (const char* name : SandboxNames) fs::remove_all(dir / name, error);
    for (const auto& entry : fs::directory_iterator(dir, error)) fs::remove_all(entry.path(), error);
    std::ofstream(dir / "script.txt", std::ios::binary) << "G=1/(p+1)\r\nH=G/(1+G)\nK=Z/(Z-0.5)\n";
    std::ofstream(dir / "config.Qo3", std::ios::binary)
        << "VERSION QOR :1\r\nNOMBRE DE TRANSFERTS :1\r\nTRF(1).NOM : G\r\n"
           "TRF(1).TYPE DE TRANSFERT : 1\r\nTRF(1).TYPE DE TRANSFORMATION : 1\r\n"
           "TRF(1).TECH : 1.00000000000000E+0000\r\nTRF(1).RETARD : 0.00000000000000E+0000\r\n"
           "TRF(1).ORDRE NUM : 0\r\nTRF(1).Num(0) :  1.00000000000000E+0000\r\n"
           "TRF(1).ORDRE DEN : 2\r\nTRF(1).Den(0) :  0.00000000000000E+0000\r\n"
           "TRF(1).Den(1) :  2.00000000000000E+0000\r\nTRF(1).Den(2) :  1.00000000000000E+0000\r\n";
    std::ofstream(dir / "design.txt", std::ios::binary)
        << "A=P*P+P\nB=1\nRF=1\nSF=P\nDBF=(P+1)*(P+2)*(P+3)*(P+4)\n";
    fs::create_directory(dir / "folder", error);
    (void)::mkfifo((dir / "fifo.Qo3").c_str(), 0600);
}

std::string SandboxPath(std::string_view value) {
    if (value == "-") return std::string(value);
    const std::size_t pick = value.empty() ? 0 : static_cast<unsigned char>(value[0]);
    return (Sandbox() / SandboxNames[pick % std::size(SandboxNames)]).string();
}

bool NamesAFile(std::string_view arg) {
    for (const std::string_view option : FileOptions) {
        if (arg == option) return true;
    }
    return false;
}

// False for a --size that would make a large picture.
bool ModestSize(std::string_view text) {
    int width = 0;
    int height = 0;
    if (!qor::ReadPictureSize(text, width, height).empty()) return true;  // refused anyway
    return width * height <= LargestFuzzedArea;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> args;
    for (std::size_t start = 0; start <= input.size() && args.size() < MostArguments;) {
        std::size_t stop = input.find('\n', start);
        if (stop == std::string_view::npos) stop = input.size();
        args.emplace_back(input.substr(start, stop - start));
        start = stop + 1;
    }
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string& arg = args[i];
        const std::size_t equals = arg.find('=');
        if (arg.rfind("--", 0) == 0 && equals != std::string::npos &&
            NamesAFile(std::string_view(arg).substr(0, equals))) {
            arg = arg.substr(0, equals + 1) + SandboxPath(std::string_view(arg).substr(equals + 1));
        } else if (NamesAFile(arg) && i + 1 < args.size()) {
            args[i + 1] = SandboxPath(args[i + 1]);
            ++i;
        }
        if (arg == "--size" && i + 1 < args.size() && !ModestSize(args[i + 1])) return 0;
        if (arg.rfind("--size=", 0) == 0 && !ModestSize(std::string_view(arg).substr(7))) return 0;
    }

    PrepareSandbox();
    qor::InitTransferTable();
    const std::int64_t bytesAtStart = qor::AllocatedBytes;
    std::istringstream in;
    std::ostringstream out;
    std::ostringstream err;
    const int status = qor::RunCli(args, in, out, err);
    if (status != 0 && status != 1 && status != 2) {
        std::fprintf(stderr, "status %d\n%s", status, err.str().c_str());
        std::abort();
    }
    qor::InitTransferTable();
    if (qor::AllocatedBytes != bytesAtStart) {
        std::fprintf(stderr, "counted bytes not given back: %lld\n",
                     static_cast<long long>(qor::AllocatedBytes - bytesAtStart));
        std::abort();
    }
    return 0;
}
