// cli/Session.cpp — leading options, the save and the table output shared by the verbs.
#include "cli/Session.h"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string_view>

#include "core/Files.h"
#include "core/Text.h"
#include "formula/Describe.h"
#include "formula/Script.h"
#include "formula/TransferTable.h"
#include "app/FileCommands.h"

namespace qor {
namespace {

// The entry panel's command on one memo.
int RunMemo(const std::vector<std::string>& memo) {
    // The command answers with a message, empty on success; only its emptiness matters here, since
    // the text is already on err.
    return OKSaisieClick(memo).empty() ? ExitOk : ExitRefused;
}

// The "Ouvrir" command on a file named on the command line (bytes, passed on unchanged). Unlike
// the dialog, a batch run says when the file is not there. The line buffer is given back at once:
// a run has no later command to keep it for.
int RunLoad(const std::string& path, CliIo& io) {
    // Tested before the command is called, so a missing file leaves the table as it was.
    if (!ConfigFileExists(path)) {
        io.err << "Fichier de configuration introuvable : " << path << '\n';
        return ExitRefused;
    }
    const std::string message = Ouvrir1Click(path);
    // Released after a failed load as well as a successful one, before the message is judged.
    ReleaseBuffer(gConfigFiles.buffer);
    return message.empty() ? ExitOk : ExitRefused;
}

// Same pattern as RunLoad: the command's message decides the status, and the line buffer is
// released whether or not the save worked.
int RunSave(const std::string& path) {
    const std::string message = Fermer1Click(path);
    ReleaseBuffer(gConfigFiles.buffer);
    return message.empty() ? ExitOk : ExitRefused;
}

// Escapes after the conversion to UTF-8. Quote, backslash, newline, return and tab get their short
// forms; other control characters become four-digit escapes, so byte 0x1b ends in 001b.
std::string JsonString(std::string_view cp1252) {
    std::string out = "\"";
    for (const char c : Cp1252ToUtf8(cp1252)) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                // The cast matters where char is signed: the bytes of an accented letter would be
                // negative, hence below 0x20, and would be escaped as control characters.
                if (static_cast<unsigned char>(c) < 0x20) {
                    static const char* const hex = "0123456789abcdef";
                    out += "\\u00";
                    out += hex[(c >> 4) & 0xF];
                    out += hex[c & 0xF];
                } else {
                    out += c;
                }
        }
    }
    return out + "\"";
}

// Writes coeff[0] up to coeff[degree], so degree 2 gives three numbers and a negative degree gives
// []. The MaxDegree test also bounds the index.
std::string JsonCoefficients(const Polynomial& p) {
    std::string out = "[";
    for (int i = 0; i <= p.degree && i <= MaxDegree; ++i) {
        if (i > 0) out += ", ";
        out += JsonReal(p.coeff[static_cast<std::size_t>(i)]);
    }
    return out + "]";
}

}  // namespace

std::string JsonReal(double x) {
    return std::isfinite(x) ? FormatRoundTrip(x) : "null";
}

void AddSessionOptions(CLI::App& verb, Session& session) {
    // The option pointers are kept because RunLeadingOptions recognises each entry of
    // parse_order() by comparing addresses. With allow_extra_args(false) an occurrence takes
    // exactly one value; otherwise a vector option could swallow several, and occurrences and
    // values would no longer match one to one.
    session.scriptOption =
        verb.add_option("--script", session.scripts,
                        "Execute les lignes du fichier comme un script (une affectation par ligne)")
            ->type_name("FICHIER")
            ->allow_extra_args(false);
    session.lineOption =
        verb.add_option("--line", session.lines,
                        "Execute une ligne de script ; des --line consecutifs forment un script")
            ->type_name("TEXTE")
            ->allow_extra_args(false);
    session.loadOption =
        verb.add_option("--load", session.loads,
                        "Charge un fichier de configuration (.Qo3) dans la table, a sa place parmi "
                        "--script et --line")
            ->type_name("FICHIER")
            ->allow_extra_args(false);
    // The pointer lets FinishSession ask whether --save was given, instead of judging by the file
    // name.
    session.saveOption =
        verb.add_option("--save", session.saveFile,
                        "Enregistre la table dans un fichier de configuration apres la commande")
            ->type_name("FICHIER");
    verb.add_flag("--show", session.show, "Affiche chaque transfert comme l'inspecteur");
    verb.add_flag("--json", session.json, "Ecrit la table des transferts en JSON");
}

int RunLeadingOptions(const CLI::App& verb, Session& session, CliIo& io) {
    // One cursor per value vector: the parser stores values by option, so the n-th occurrence of
    // an option in parse_order() takes the n-th value of its vector.
    std::size_t scriptIndex = 0;
    std::size_t lineIndex = 0;
    std::size_t loadIndex = 0;
    std::vector<std::string> memo;
    bool inLineRun = false;
    // Runs the pending lines as one memo and empties it, so a later run starts afresh. With
    // nothing pending it answers ExitOk.
    const auto flushLines = [&]() {
        inLineRun = false;
        if (memo.empty()) return ExitOk;
        const int status = RunMemo(memo);
        memo.clear();
        return status;
    };
    // For --line A --line B --script F --line C, the memos run are [A, B], then the lines of F,
    // then [C].
    for (const CLI::Option* option : verb.parse_order()) {
        if (option == session.lineOption) {
            inLineRun = true;
            memo.push_back(Utf8ToCp1252(session.lines.at(lineIndex++)));
            continue;
        }
        // Any other option ends the run, even one that does nothing here such as --show. The
        // pending lines execute before the current option, which may depend on the transfers they
        // define.
        if (inLineRun) {
            if (const int status = flushLines(); status != ExitOk) return status;
        }
        if (option == session.scriptOption) {
            const std::string& path = session.scripts.at(scriptIndex++);
            std::vector<std::string> lines;
            // The file is read whole before its first line executes, so a refused file has changed
            // nothing in the table.
            if (const std::string message = ReadMemoFile(path, lines); !message.empty()) {
                io.err << message << '\n';
                return ExitRefused;
            }
            if (const int status = RunMemo(lines); status != ExitOk) return status;
        }
        if (option == session.loadOption) {
            if (const int status = RunLoad(session.loads.at(loadIndex++), io); status != ExitOk) {
                return status;
            }
        }
    }
    // Lines at the end of the command line have no later option to trigger them.
    return flushLines();
}

int FinishSession(const Session& session, CliIo& io, int status) {
    // The null test covers a Session that AddSessionOptions never filled. A failed save replaces
    // the status, which is what the caller gets back.
    if (status == ExitOk && session.saveOption != nullptr && session.saveOption->count() > 0) {
        status = RunSave(session.saveFile);
    }
    // Printed whatever the status, so after a failure the output shows the table as the run left
    // it.
    if (session.show) PrintShow(io.out);
    if (session.json) PrintJson(io.out);
    return status;
}

std::string ReadMemoFile(const std::string& path, std::vector<std::string>& lines) {
    std::string content;
    std::string reason;
    const FileRead read =
        ReadFileBounded(path, static_cast<std::size_t>(MaxConfigFileBytes), content, &reason);
    if (read == FileRead::Unreadable || read == FileRead::NotRegular) {
        return "Lecture impossible du fichier " + path + (reason.empty() ? "" : " : " + reason);
    }
    // Counts a last line that lacks its newline: "a\nb" has one break plus one, "a\nb\n" has two
    // breaks and nothing more, and empty content gives 0.
    const auto breaks = static_cast<std::size_t>(std::count(content.begin(), content.end(), '\n'));
    const std::size_t count = breaks + (content.empty() || content.back() == '\n' ? 0 : 1);
    if (read == FileRead::TooLarge || count > static_cast<std::size_t>(MaxBufferLines)) {
        return "Fichier Trop Volumineux : " + path;
    }
    // Reached only once the file is accepted; on a refusal the caller's lines stay untouched.
    lines.clear();
    lines.reserve(count);
    std::size_t start = 0;
    // With "a\r\nb" the first slice is "a\r", which loses its CR, and the second is "b", ended by
    // the content's size. Blank lines are kept as empty strings.
    while (start < content.size()) {
        std::size_t end = content.find('\n', start);
        if (end == std::string::npos) end = content.size();
        std::string_view line(content.data() + start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(Utf8ToCp1252(line));
        start = end + 1;
    }
    return {};
}

void PrintShow(std::ostream& out) {
    // The table is indexed from 1 to Count inclusive.
    for (int k = 1; k <= gTable.Count; ++k) {
        out << Cp1252ToUtf8(TransferName(k)) << '\n';
        for (const std::string& line : DescribeTransfer(gTable.Transfers[k], gTable.Kinds[k])) {
            out << Cp1252ToUtf8(line) << '\n';
        }
    }
}

void PrintJson(std::ostream& out) {
    out << '[';
    for (int k = 1; k <= gTable.Count; ++k) {
        const Transfer& t = gTable.Transfers[k];
        const TransferKind& kind = gTable.Kinds[k];
        // The separator is written before each object rather than after it, which avoids a
        // trailing comma.
        out << (k == 1 ? "\n  " : ",\n  ") << "{\"name\": " << JsonString(TransferName(k))
            << ", \"kind\": " << kind.kind << ", \"transformation\": " << kind.transformation
            << ", \"period\": " << JsonReal(kind.period) << ", \"delay\": " << JsonReal(t.delay)
            << ", \"num\": " << JsonCoefficients(t.numerator)
            << ", \"den\": " << JsonCoefficients(t.denominator);
        // A closed loop: num, den and delay are those of its loop L.
        if (kind.closedLoop) out << ", \"closed_loop\": true";
        out << '}';
    }
    // An empty table closes on the same line and gives [].
    out << (gTable.Count > 0 ? "\n]\n" : "]\n");
}

}  // namespace qor
