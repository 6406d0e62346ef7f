// cli/ExerciseVerb.cpp — `qor-cli exercise check` (the expected values of an exercise file and
// its problems) and `qor-cli exercise grade` (answer files graded into a CSV table).
#include <algorithm>
#include <filesystem>
#include <memory>
#include <ostream>
#include <system_error>

#include "cli/CurveOutput.h"
#include "cli/Session.h"
#include "core/Text.h"
#include "exercise/Grading.h"

namespace qor {
namespace {

// Checks an exercise file or grades answer files against it, through two subcommands that write
// into one shared options object. Both read the exercise and compute its expected values first,
// and a file that does not read stops them there. The check prints the report and lists the
// problems apart, on err. Grading goes on only when the evaluation has no problem: it expands
// folders into answer files, grades them in one batch and hands the table to the CSV output shared
// with the curve commands. Reports and messages are held in Windows-1252 and become UTF-8 when
// printed.
struct ExerciseOptions {
    std::string file;                  // the exercise, in the system's encoding
    std::vector<std::string> answers;  // answer files, or folders of them
    std::string csv;
};

void PrintLines(std::ostream& out, const std::vector<std::string>& lines) {
    for (const std::string& line : lines) out << Cp1252ToUtf8(line) << '\n';
}

// Every problem of the evaluation once: the script's, or each question's.
std::vector<std::string> Problems(const ExerciseEvaluation& evaluation) {
    // A script problem is returned alone: the problems of the single values are then not listed.
    if (!evaluation.scriptProblem.empty()) return {evaluation.scriptProblem};
    std::vector<std::string> problems;
    for (const ExpectedValue& v : evaluation.values) {
        if (!v.problem.empty()) problems.push_back(v.problem);
    }
    return problems;
}

// The exercise read and its expected values computed; ExitRefused, its problem on err, when the
// file does not read.
int LoadExercise(const ExerciseOptions& options, Exercise& exercise, ExerciseEvaluation& evaluation,
                 CliIo& io) {
    // An empty message means that the file was read. On failure `evaluation` keeps its initial
    // state, so callers must test the status before using it.
    if (std::string message = ReadExerciseFile(options.file, exercise); !message.empty()) {
        io.err << Cp1252ToUtf8(message) << '\n';
        return ExitRefused;
    }
    evaluation = EvaluateExercise(exercise);
    return ExitOk;
}

int RunCheck(const ExerciseOptions& options, CliIo& io) {
    Exercise exercise;
    ExerciseEvaluation evaluation;
    if (const int status = LoadExercise(options, exercise, evaluation, io); status != ExitOk) return status;
    // The report is printed even when there are problems: they go to err afterwards, and the exit
    // status tells the two cases apart.
    PrintLines(io.out, ExpectedReport(exercise, evaluation));
    const std::vector<std::string> problems = Problems(evaluation);
    PrintLines(io.err, problems);
    return problems.empty() ? ExitOk : ExitRefused;
}

// The files named, a folder standing for its answer files (".Qrep"), by name.
std::vector<std::string> AnswerPaths(const std::vector<std::string>& named, CliIo& io) {
    std::vector<std::string> paths;
    for (const std::string& path : named) {
        std::error_code error;
        // The overload with an error code does not throw: a path that does not exist counts as no
        // folder and is passed on as a file name, for the grading to deal with.
        if (!std::filesystem::is_directory(path, error)) {
            paths.push_back(path);
            continue;
        }
        std::vector<std::string> inside;
        // A folder that cannot be opened gives an end iterator, so the loop does not run and the
        // message below is printed. Subfolders are not entered.
        for (const auto& entry : std::filesystem::directory_iterator(path, error)) {
            // extension() keeps its leading dot, hence the "." put before the constant. The
            // comparison is case-sensitive.
            if (entry.path().extension() == "." + std::string(AnswerExtension))
                inside.push_back(entry.path().string());
        }
        // A folder without answers is only reported: the other paths are still graded.
        if (inside.empty()) {
            io.err << Cp1252ToUtf8("Aucun fichier de r\xE9ponses (." + std::string(AnswerExtension) +
                                   ") dans ")
                   << path << '\n';
        }
        // The order of a directory iteration is unspecified, so each folder is sorted to give
        // stable rows. The order of the arguments is kept: "z.Qrep" then a folder "a" holding
        // 2.Qrep and 1.Qrep gives z, a/1, a/2.
        std::sort(inside.begin(), inside.end());
        paths.insert(paths.end(), inside.begin(), inside.end());
    }
    return paths;
}

int RunGrade(const ExerciseOptions& options, CliIo& io) {
    Exercise exercise;
    ExerciseEvaluation evaluation;
    if (const int status = LoadExercise(options, exercise, evaluation, io); status != ExitOk) return status;
    if (evaluation.HasProblems()) {
        PrintLines(io.err, Problems(evaluation));
        io.err << Cp1252ToUtf8("Notation impossible : l'exercice a des probl\xE8mes (qor-cli exercise check ")
               << options.file << ")\n";
        return ExitRefused;
    }
    const GradeBatch batch = GradeAnswerFiles(exercise, evaluation, AnswerPaths(options.answers, io));
    // Skipped entries are told on err but do not change the exit status, which comes from the
    // writing of the CSV.
    PrintLines(io.err, batch.skipped);
    const std::string csv = GradesCsv(batch, exercise.questions.size());
    // Only `csv` is filled. The null picture function relies on that: calling an empty
    // std::function throws, so no picture name may be set here.
    CurveOutputOptions output;
    output.csv = options.csv;
    return WriteCurveOutputs(
        output, nullptr, [&csv](std::ostream& out) { out << csv; }, io);
}

}  // namespace

// CLI11 keeps references to the option fields and fills them after this function has returned. The
// copy of the shared pointer in the verb's callback keeps them alive until then.
void AddExerciseVerb(CLI::App& app, std::vector<Verb>& verbs) {
    auto options = std::make_shared<ExerciseOptions>();
    CLI::App* command =
        app.add_subcommand("exercise", "Exercices (.Qex) : valeurs attendues et notation des reponses");
    command->require_subcommand(1);
    CLI::App* check = command->add_subcommand(
        "check", "Calcule et affiche la valeur attendue de chaque question, et les problemes du fichier");
    CLI::App* grade = command->add_subcommand(
        "grade",
        "Note des fichiers de reponses : une ligne par etudiant, une colonne par question (1/0) et le total");
    for (CLI::App* sub : {check, grade}) {
        sub->set_help_flag("-h,--help", "Affiche cette aide et quitte");
        sub->group("Commandes");
        sub->add_option("exercice", options->file, "Le fichier d'exercice (.Qex)")
            ->required()
            ->type_name("FICHIER");
    }
    grade
        ->add_option("reponses", options->answers,
                     "Les fichiers de reponses (.Qrep), ou des dossiers qui les contiennent")
        ->required()
        ->type_name("REPONSES");
    grade->add_option("--csv", options->csv, "Ecrit le tableau CSV dans ce fichier (sinon sur la sortie)")
        ->type_name("FICHIER");
    // One test is enough because require_subcommand(1) demands exactly one of the two: when
    // `check` was not parsed, `grade` was. A third subcommand would need its own case here.
    verbs.push_back(Verb{command, [check, options](CliIo& io) {
                             return check->parsed() ? RunCheck(*options, io) : RunGrade(*options, io);
                         }});
}

}  // namespace qor
