// bench/BenchData.h — the fixed workloads of bench/data/, read the same way by every benchmark.
#pragma once

#include <map>
#include <string>
#include <string>
#include <vector>

#include "algebra/Polynomial.h"

namespace qor::bench {

// Path of a workload file: bench/data/<name> under the working directory, else under the
// source tree qor-bench was built from.
std::string DataPath(const std::string& name);

// A file of lines "NAME c0 c1 c2 ...": coefficients in ascending powers, by name.
std::map<std::string, std::vector<double>> ReadPolynomials(const std::string& name);

// A file of rows of reals, one row a line.
std::vector<std::vector<double>> ReadRows(const std::string& name);

// Coefficients in ascending powers as a Polynomial (at most 51 of them).
Polynomial ToPolynomial(const std::vector<double>& coeffs);

// The continuous transfer num/den of a tf<order>.txt file, delay 0.
Transfer ReadTransfer(const std::string& name);

// A fresh table holding tf1, tf2, tf10 and tf20 as the continuous G1, G2, G10 and G20.
void StoreBenchTransfers();

// Ends qor-bench with a message when a workload's setup fails.
void Require(bool ok, const char* what);

// "P*1+P*2+...+P*48": 230 characters whose 48 products and sum need 49 temporaries.
std::string LongFormula();

}  // namespace qor::bench
