// exercise/ExerciseFile.cpp — reading the exercise file, and reading and writing answer files.
#include "exercise/ExerciseFile.h"

#include <filesystem>
#include <optional>

#include "core/Files.h"
#include "core/Text.h"
#include "exercise/ExpectedValues.h"
#include "formula/Script.h"

namespace qor {
namespace {

// Turns the bytes of exercise and answer files into Exercise and AnswerSheet values, and an
// AnswerSheet back into bytes. Both parsers start from LabelledLines, which reduces a file to
// numbered label and value pairs, then walk those pairs in order, since what a label may do
// depends on the ones before it. They fill a local object and move it to the caller's only at the
// end, so a refused file leaves the caller's object as it was. An empty returned string means
// success throughout, and the variants taking a path add only a bounded read in front.
constexpr std::size_t MaxStudentNameChars = 60;

struct FileLine {
    int number = 0;
    std::string label;  // upper case as written, "\xC9" read as "E"
    std::string value;  // trimmed
};

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// The labelled lines of a file, blank lines and comments skipped; the problem of the first line
// that has no label.
std::string LabelledLines(std::string_view bytes, std::vector<FileLine>& lines) {
    // Skipped before the lines are cut, as the mark would otherwise stay glued to the first label.
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    int number = 0;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        // A last line without LF ends at the end of the bytes; `start` then becomes size + 1,
        // which ends the loop.
        if (end == std::string_view::npos) end = bytes.size();
        std::string_view raw = bytes.substr(start, end - start);
        start = end + 1;
        // Counted before blank lines and comments are skipped, so that a reported number is the
        // line's place in the file and not among the labelled lines.
        ++number;
        // Trimmed removes only blanks and tabs, so the CR of a CR LF ending has to go here or it
        // would end up in the value.
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        const std::string text = Utf8ToCp1252(raw);
        const std::string_view line = Trimmed(text);
        if (line.empty() || line.front() == '#') continue;
        // Only the first colon separates: "TITRE : Boucle : essai" has the label "TITRE" and the
        // value "Boucle : essai".
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) {
            return LineProblem(
                number, "ligne sans \xE9tiquette : \xE9tiquette en capitales, \xAB : \xBB et sa valeur");
        }
        FileLine item{number, std::string(Trimmed(line.substr(0, colon))),
                      std::string(Trimmed(line.substr(colon + 1)))};
        // Lets an accented capital stand in a label: "\xC9NONC\xC9" becomes "ENONCE". Lower-case
        // letters are left alone, so "titre" is an unknown label.
        for (char& c : item.label) {
            if (c == '\xC9') c = 'E';
        }
        lines.push_back(std::move(item));
    }
    return {};
}

std::string ReadBoundedFile(const std::string& path, std::string& bytes) {
    std::string reason;  // a FIFO, a socket, a device or a folder is refused unread, with why
    const FileRead read = ReadFileBounded(path, MaxExerciseFileBytes, bytes, &reason);
    if (read == FileRead::Done) return {};
    if (read == FileRead::TooLarge) return "Fichier Trop Volumineux : " + Utf8ToCp1252(path);
    return "Lecture impossible du fichier " + Utf8ToCp1252(path) + (reason.empty() ? "" : " : " + reason);
}

std::string QuestionNumber(std::size_t index) {
    return FormatInt(static_cast<long long>(index) + 1);
}

// A whole decimal number 1..count, or nothing.
std::optional<std::size_t> QuestionIndex(std::string_view text, std::size_t count) {
    // Six digits at most keep `n` below 1,000,000, so the sum below cannot overflow. Leading zeros
    // are accepted: "007" gives index 6.
    if (text.empty() || text.size() > 6) return std::nullopt;
    std::size_t n = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + static_cast<std::size_t>(c - '0');
    }
    if (n < 1 || n > count) return std::nullopt;
    return n - 1;
}

}  // namespace

std::string LineProblem(int line, const std::string& reason) {
    return FailedLineText("Erreur Ligne n " + FormatInt(line), reason);
}

std::string ParseExercise(std::string_view bytes, Exercise& exercise) {
    std::vector<FileLine> lines;
    if (std::string problem = LabelledLines(bytes, lines); !problem.empty()) return problem;
    if (lines.empty()) return LineProblem(1, "fichier d'exercice vide : il commence par TITRE : son titre");
    Exercise read;
    bool titled = false;
    // Looked up afresh at each use rather than kept, because adding a question may move the whole
    // vector and leave an older pointer dangling.
    const auto current = [&]() -> Question* {
        return read.questions.empty() ? nullptr : &read.questions.back();
    };
    // The question just closed must have its expected value.
    const auto closed = [&]() -> std::string {
        // Runs when the next QUESTION begins and once more after the last line, since nothing in
        // the file marks the end of a question.
        const Question* q = current();
        if (q == nullptr || !q->expectedText.empty()) return {};
        return LineProblem(q->line,
                           "question " + QuestionNumber(read.questions.size() - 1) + " sans ATTENDU");
    };
    for (const FileLine& l : lines) {
        const auto problem = [&](const std::string& reason) { return LineProblem(l.number, reason); };
        const bool needsValue = l.label != "ENONCE";
        if (needsValue && l.value.empty()) return problem("valeur manquante apr\xE8s " + l.label);
        // Past this test every branch may rely on a title having been read, except the TITRE
        // branch itself.
        if (!titled && l.label != "TITRE") return problem("le fichier commence par TITRE : son titre");
        if (l.label == "TITRE") {
            if (titled) return problem("TITRE en double");
            read.title = CutText(l.value);
            titled = true;
        } else if (l.label == "ENONCE" || l.label == "SCRIPT") {
            if (current() != nullptr) {
                // The literal is cut after \xE9 and \xE8 because a hexadecimal escape swallows all
                // the hexadecimal digits that follow it, and "c" and "d" are such digits.
                return problem(l.label +
                               " apr\xE8s la premi\xE8re QUESTION : l'\xE9nonc\xE9 et le script "
                               "pr\xE9"
                               "c\xE8"
                               "dent les questions");
            }
            if (l.label == "ENONCE") {
                read.statement.push_back(l.value);
            } else {
                // The line number goes along with the text so that EvaluateExercise can report a
                // failing script line by its place in the file.
                read.script.push_back(ScriptLine{l.number, l.value});
            }
        } else if (l.label == "QUESTION") {
            if (std::string p = closed(); !p.empty()) return p;
            if (read.questions.size() == MaxQuestions) return problem("plus de 200 questions");
            Question q;
            q.line = l.number;
            q.text = l.value;
            read.questions.push_back(std::move(q));
        } else if (l.label == "ATTENDU" || l.label == "TOLERANCE" || l.label == "INDICE") {
            Question* q = current();
            if (q == nullptr) return problem(l.label + " avant la premi\xE8re QUESTION");
            const std::string which = " pour la question " + QuestionNumber(read.questions.size() - 1);
            if (l.label == "ATTENDU") {
                if (!q->expectedText.empty()) return problem("ATTENDU en double" + which);
                if (std::string reason = ParseExpected(l.value, q->expected); !reason.empty())
                    return problem(reason);
                // Also serves as the sign that ATTENDU was seen, for the duplicate test above and
                // for `closed`. That works because a line with an empty value has already been
                // refused.
                q->expectedText = l.value;
                q->expectedLine = l.number;
            } else if (l.label == "TOLERANCE") {
                if (q->hasTolerance) return problem("TOLERANCE en double" + which);
                if (std::string reason = ReadTolerance(l.value, q->tolerance); !reason.empty())
                    return problem(reason);
                q->hasTolerance = true;
            } else {
                q->hints.push_back(l.value);
            }
        } else {
            return problem("\xE9tiquette inconnue : " + l.label +
                           " (TITRE, ENONCE, SCRIPT, QUESTION, ATTENDU, TOLERANCE, INDICE)");
        }
    }
    if (std::string p = closed(); !p.empty()) return p;
    if (read.questions.empty()) return LineProblem(lines.back().number, "aucune QUESTION dans le fichier");
    exercise = std::move(read);
    return {};
}

std::string ReadExerciseFile(const std::string& path, Exercise& exercise) {
    std::string bytes;
    if (std::string message = ReadBoundedFile(path, bytes); !message.empty()) return message;
    return ParseExercise(bytes, exercise);
}

std::string AnswerSheetBytes(const AnswerSheet& sheet) {
    // A line break in a text would start a line of its own.
    const auto oneLine = [](std::string_view text) {
        // Each CR and each LF becomes one blank, so "a\r\nb" is written with two blanks between
        // the letters.
        std::string line(Trimmed(text));
        for (char& c : line) {
            if (c == '\r' || c == '\n') c = ' ';
        }
        return line;
    };
    std::string text =
        "EXERCICE : " + oneLine(sheet.exercise) + "\nETUDIANT : " + oneLine(sheet.student) + "\n";
    for (std::size_t i = 0; i < sheet.answers.size(); ++i) {
        const std::string answer = oneLine(sheet.answers[i]);
        // An unanswered question leaves no line, and the others keep their own numbers: answers
        // "2", "" and "5" give REPONSE 1 and REPONSE 3.
        if (!answer.empty()) text += "REPONSE " + QuestionNumber(i) + " : " + answer + "\n";
    }
    return Cp1252ToUtf8(text);
}

std::string ParseAnswerSheet(std::string_view bytes, const Exercise& exercise, AnswerSheet& sheet) {
    std::vector<FileLine> lines;
    if (std::string problem = LabelledLines(bytes, lines); !problem.empty()) return problem;
    if (lines.empty() || lines.front().label != "EXERCICE") return "ce n'est pas un fichier de r\xE9ponses";
    // The exercise's title went through CutText when it was parsed, so the title named here takes
    // the same cut before the two are compared.
    if (CutText(lines.front().value) != exercise.title) {
        return "r\xE9ponses \xE0 un autre exercice : " + lines.front().value;
    }
    AnswerSheet read;
    read.exercise = exercise.title;
    read.answers.resize(exercise.questions.size());
    // Kept apart from the answers because a REPONSE line may have an empty value: the text alone
    // could not tell a question answered with nothing from one not met yet.
    std::vector<bool> answered(exercise.questions.size());
    bool named = false;
    for (std::size_t k = 1; k < lines.size(); ++k) {
        const FileLine& l = lines[k];
        const auto problem = [&](const std::string& reason) { return LineProblem(l.number, reason); };
        if (l.label == "ETUDIANT") {
            if (named) return problem("ETUDIANT en double");
            if (l.value.empty()) return problem("nom de l'\xE9tudiant manquant");
            read.student = l.value;
            named = true;
        } else if (l.label.rfind("REPONSE", 0) == 0) {
            // Skips the seven letters of "REPONSE" and reads the rest as the number: "REPONSE 3"
            // leaves "3", which is index 2. The blank is optional.
            const std::optional<std::size_t> i =
                QuestionIndex(Trimmed(std::string_view(l.label).substr(7)), exercise.questions.size());
            if (!i) {
                return problem("r\xE9ponse \xE0 une question que l'exercice n'a pas : " + l.label + " (" +
                               QuestionNumber(exercise.questions.size() - 1) + " questions)");
            }
            if (answered[*i]) return problem("deux r\xE9ponses \xE0 la question " + QuestionNumber(*i));
            answered[*i] = true;
            read.answers[*i] = l.value;
        } else {
            return problem("\xE9tiquette inconnue : " + l.label + " (EXERCICE, ETUDIANT, REPONSE n)");
        }
    }
    if (!named) return "nom de l'\xE9tudiant manquant (ETUDIANT : son nom)";
    sheet = std::move(read);
    return {};
}

std::string ReadAnswerSheet(const std::string& path, const Exercise& exercise, AnswerSheet& sheet) {
    std::string bytes;
    if (std::string message = ReadBoundedFile(path, bytes); !message.empty()) return message;
    return ParseAnswerSheet(bytes, exercise, sheet);
}

std::string AnswerFilePath(const std::string& exercisePath, std::string_view student) {
    std::string name;
    for (const char c : student) {
        // A plain char may be signed, in which case accented letters would be negative and fail
        // the comparison with 0xC0.
        const auto u = static_cast<unsigned char>(c);
        // Windows-1252 has its accented letters from 0xC0 up, apart from the multiplication sign
        // 0xD7 and the division sign 0xF7. For " Jean  Dupont!" the leading blank adds nothing,
        // the two inner ones add a single "_", and the one left by "!" is removed after the loop:
        // "Jean_Dupont".
        const bool kept = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                          c == '-' || (u >= 0xC0 && u != 0xD7 && u != 0xF7);
        if (kept) {
            if (name.size() < MaxStudentNameChars) name += c;
        } else if (!name.empty() && name.back() != '_' && name.size() < MaxStudentNameChars) {
            name += '_';
        }
    }
    while (!name.empty() && name.back() == '_') name.pop_back();
    if (name.empty()) name = "etudiant";
    const std::filesystem::path exercise(exercisePath);
    std::filesystem::path answer = exercise.parent_path();
    // The name is converted only now: in Windows-1252 a byte is a character, so the limit above
    // counted characters and could not cut one in half. TP1.Qex and "Jean Dupont" give
    // TP1_Jean_Dupont.Qrep.
    answer /= exercise.stem().string() + "_" + Cp1252ToUtf8(name) + "." + std::string(AnswerExtension);
    return answer.string();
}

}  // namespace qor
