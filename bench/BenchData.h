// bench/BenchData.h — the fixed workloads of bench/data/, read the same way by every benchmark.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace qor::bench {

// Path of a workload file: bench/data/<name> under the working directory, else under the
// source tree qor-bench was built from.
std::string DataPath(const std::string& name);

// A file of lines "NAME c0 c1 c2 ...": coefficients in ascending powers, by name.
std::map<std::string, std::vector<double>> ReadPolynomials(const std::string& name);

// A file of rows of reals, one row a line.
std::vector<std::vector<double>> ReadRows(const std::string& name);

// "P*1+P*2+...+P*48": 230 characters whose 48 products and sum need 49 temporaries.
std::string LongFormula();

}  // namespace qor::bench
