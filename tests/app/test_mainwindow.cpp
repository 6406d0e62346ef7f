// The main window's logic: where F1 finds the formula guide.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "app/MainWindow.h"

namespace qor {
namespace {

namespace fs = std::filesystem;

// An installed program (<prefix>/bin/qor) reads the guide installed with it; a program run
// from its build tree reads the source tree's docs/.
TEST(MainWindowTest, FormulaGuideBesideTheProgramThenInTheSourceTree) {
    const fs::path prefix = fs::temp_directory_path() / ("qor-guide-test-" + std::to_string(::getpid()));
    fs::remove_all(prefix);
    fs::create_directories(prefix / "bin");
    fs::create_directories(prefix / "share" / "qor");
    std::ofstream(prefix / "share" / "qor" / "formula-language.md") << "# Guide\n";
    EXPECT_EQ(fs::path(MainWindow::FormulaGuidePath((prefix / "bin").string())),
              (prefix / "share" / "qor" / "formula-language.md").lexically_normal());

    fs::remove(prefix / "share" / "qor" / "formula-language.md");
    const fs::path fallback = MainWindow::FormulaGuidePath((prefix / "bin").string());
    EXPECT_EQ(fallback.filename(), "formula-language.md");
    EXPECT_EQ(fallback.parent_path().filename(), "docs");
    EXPECT_TRUE(fs::is_regular_file(fallback));
    EXPECT_TRUE(fs::equivalent(fallback, fs::path("docs") / "formula-language.md"));  // run from the root
    fs::remove_all(prefix);
}

}  // namespace
}  // namespace qor
