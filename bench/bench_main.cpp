// bench/bench_main.cpp — qor-bench's entry point and workload readers.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "bench/BenchData.h"
#include "core/Messages.h"
#include "core/Text.h"
#include "formula/TransferTable.h"

namespace qor::bench {

// Finds and reads the workload files, turns them into polynomials and transfers, and gives the
// benchmark program its main. ReadPolynomials and ReadRows open what DataPath finds; ReadTransfer
// builds on the first, and StoreBenchTransfers uses it to fill the shared gTable. A file that
// cannot be opened or a failed Require ends the process with code 1, so callers get no error to
// check.
std::string DataPath(const std::string& name) {
    const std::filesystem::path local = std::filesystem::path("bench") / "data" / name;
    if (std::filesystem::exists(local)) return local.string();
    return (std::filesystem::path(QOR_SOURCE_DIR) / "bench" / "data" / name).string();
}

std::map<std::string, std::vector<double>> ReadPolynomials(const std::string& name) {
    std::map<std::string, std::vector<double>> result;
    std::ifstream file(DataPath(name));
    if (!file) {
        std::fprintf(stderr, "qor-bench: cannot read %s\n", DataPath(name).c_str());
        std::exit(1);
    }
    std::string line;
    while (std::getline(file, line)) {
        std::istringstream words(line);
        std::string key;
        if (!(words >> key)) continue;
        // A name that occurs on two lines gets the coefficients of both, one after the other.
        std::vector<double>& coeffs = result[key];
        std::string word;
        while (words >> word) {
            double value = 0.0;
            if (ReadReal(word, value)) coeffs.push_back(value);
        }
    }
    return result;
}

std::vector<std::vector<double>> ReadRows(const std::string& name) {
    std::vector<std::vector<double>> rows;
    std::ifstream file(DataPath(name));
    if (!file) {
        std::fprintf(stderr, "qor-bench: cannot read %s\n", DataPath(name).c_str());
        std::exit(1);
    }
    std::string line;
    while (std::getline(file, line)) {
        std::istringstream words(line);
        std::vector<double> row;
        std::string word;
        while (words >> word) {
            double value = 0.0;
            if (ReadReal(word, value)) row.push_back(value);
        }
        // Lines without a number add no row, so row indices count only lines that hold data.
        if (!row.empty()) rows.push_back(row);
    }
    return rows;
}

Polynomial ToPolynomial(const std::vector<double>& coeffs) {
    Polynomial p;
    for (std::size_t i = 0; i < coeffs.size() && i <= MaxDegree; ++i) p.coeff[i] = coeffs[i];
    // The degree follows the count, not the values: "2 1 0" gives degree 2 despite its zero, and
    // an empty list gives degree 0.
    p.degree = static_cast<std::int16_t>(coeffs.empty() ? 0 : coeffs.size() - 1);
    return p;
}

Transfer ReadTransfer(const std::string& name) {
    const auto polynomials = ReadPolynomials(name);
    Transfer t;
    // at() throws if the file has no "num" or "den" line.
    t.numerator = ToPolynomial(polynomials.at("num"));
    t.denominator = ToPolynomial(polynomials.at("den"));
    return t;
}

void StoreBenchTransfers() {
    InitTransferTable();
    const char* const names[][2] = {
        {"G1", "tf1.txt"}, {"G2", "tf2.txt"}, {"G10", "tf10.txt"}, {"G20", "tf20.txt"}};
    for (const auto& [name, file] : names) {
        ListAppend(gTable.Names, std::string(name));
        // The raised count is the index of the new entry, so name, transfer and kind must be added
        // together.
        ++gTable.Count;
        gTable.Transfers[gTable.Count] = ReadTransfer(file);
        gTable.Kinds[gTable.Count].kind = ContinuousKind;
    }
}

void Require(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "qor-bench: %s failed\n", what);
        std::exit(1);
    }
}

std::string LongFormula() {
    std::string formula;
    // Nine terms of 3 characters, 39 of 4 and 47 plus signs make the 230 characters.
    for (int k = 1; k <= 48; ++k) formula += (k > 1 ? "+P*" : "P*") + FormatInt(k);
    return formula;
}

}  // namespace qor::bench

// Defines main, so it stands outside the namespace and may occur only once in the program.
BENCHMARK_MAIN();
