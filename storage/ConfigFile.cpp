// storage/ConfigFile.cpp — saving and loading the transfer table.
#include "storage/ConfigFile.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "core/List.h"
#include "core/Messages.h"
#include "core/Text.h"
#include "formula/TransferTable.h"

namespace qor {

namespace {

constexpr const char* TooLarge = "Fichier Trop Volumineux";
constexpr const char* ReadImpossible = "lecture fichier impossible";

std::string LineFailure(std::int32_t line) {
    return "probleme de lecture / ecriture a la ligne " + FormatInt(line);
}

// Why a name cannot be saved, empty when it can: its line must read back as the same name.
std::string UnwritableName(std::string_view label, const std::string& name) {
    if (label.size() + name.size() > MaxWrittenLineText) {
        return "Nom de transfert trop long pour le fichier, rien n'est enregistre : " + name;
    }
    if (name.empty() || name.find_first_of("\r\n") != std::string::npos) {
        return "Nom de transfert vide ou avec fin de ligne, rien n'est enregistre : " +
               RemoveChar(RemoveChar(name, '\r'), '\n');
    }
    return {};
}

// Why a value read at `line` cannot be stored, naming it: the line message, the bound
// and the value.
std::string OutOfBounds(std::int32_t line, std::string_view what, double value) {
    return LineFailure(line) + " : " + std::string(what) + " : " + FormatRealDigits(15, value);
}

bool PeriodInBounds(double period) {
    return period >= MinStoredPeriod && period <= MaxStoredPeriod;
}

bool DelayInBounds(double delay) {
    return delay >= -MaxStoredDelay && delay <= MaxStoredDelay;
}

// The names a loaded transfer may not take: a reserved name (P would shadow the variable p) or
// the name of an earlier transfer of the file (the later one could never be reached). Empty
// when the name is free.
std::string NameRefusal(std::int32_t line, const NameList& names, std::int32_t slot,
                        const std::string& name) {
    if (ListFind(ReservedNames, name) > 0) return LineFailure(line) + " : nom reserve : " + name;
    for (std::int32_t k = 1; k < slot; ++k) {
        if (ListNth(names, k)->payload == name) return LineFailure(line) + " : nom en double : " + name;
    }
    return {};
}

std::string UnwritableValue(const std::string& name) {
    return "Valeur infinie, indefinie ou hors limites dans le transfert " + name + ", rien n'est enregistre";
}

// The one walk of the file's values in line order: mode FieldRead reads them into `table`,
// FieldWrite appends them from it to the buffer. Returns the first failure, empty on success.
std::string WalkTable(TransferTable& table, LineBuffer& buffer, int mode) {
    const FieldTarget target{nullptr, &buffer};
    std::int32_t counter = 1;

    std::int32_t version = 1;  // any value reads; nothing uses it
    if (!ReadWriteInteger(version, counter, target, "VERSION QOR :", mode)) return LineFailure(counter);

    std::int32_t count = ListCount(table.Names);
    const std::int32_t countLine = counter;
    if (!ReadWriteInteger(count, counter, target, "NOMBRE DE TRANSFERTS :", mode)) {
        return LineFailure(counter);
    }
    if (count < 0 || count > MaxTransfers) return LineFailure(countLine);
    if (mode == FieldRead) {
        // Placeholders give the table its n slots before their names are read.
        ListFree(table.Names);
        table.Count = count;
        for (std::int32_t k = 1; k <= count; ++k) {
            std::string placeholder(1, 'F');
            placeholder += FormatInt(k);
            ListAppend(table.Names, placeholder);
        }
    }

    for (std::int32_t i = 1; i <= count; ++i) {
        const std::string prefix = "TRF(" + FormatInt(i) + ").";
        std::string& name = ListNth(table.Names, i)->payload;
        Transfer& transfer = table.Transfers[i];
        TransferKind& kind = table.Kinds[i];
        // In mode FieldWrite only a value that cannot be written fails.
        const auto failure = [&] { return mode == FieldRead ? LineFailure(counter) : UnwritableValue(name); };
        const auto walkPolynomial = [&](Polynomial& p, std::string_view degreeLabel,
                                        std::string_view coeffLabel) {
            std::int32_t degree = p.degree;
            const std::int32_t degreeLine = counter;
            if (!ReadWriteInteger(degree, counter, target, prefix + std::string(degreeLabel), mode)) {
                return false;
            }
            if (degree < 0 || degree > MaxDegree) {
                counter = degreeLine;
                return false;
            }
            p.degree = static_cast<std::int16_t>(degree);
            for (std::int32_t j = 0; j <= degree; ++j) {
                const std::string label = prefix + std::string(coeffLabel) + FormatInt(j) + ") : ";
                if (!ReadWriteReal(p.coeff[static_cast<std::size_t>(j)], counter, target, label, mode)) {
                    return false;
                }
            }
            return true;
        };

        const std::string nameLabel = prefix + "NOM : ";
        if (mode == FieldWrite) {
            if (std::string why = UnwritableName(nameLabel, name); !why.empty()) return why;
            // What the file could not load is not written either.
            if (!PeriodInBounds(kind.period) || !DelayInBounds(transfer.delay)) return UnwritableValue(name);
        }
        const std::int32_t nameLine = counter;
        if (!ReadWriteString(name, MaxTextLength, counter, target, nameLabel, mode)) return failure();
        if (mode == FieldRead) {
            if (std::string why = NameRefusal(nameLine, table.Names, i, name); !why.empty()) return why;
        }
        if (!ReadWriteInteger(kind.kind, counter, target, prefix + "TYPE DE TRANSFERT : ", mode) ||
            !ReadWriteInteger(kind.transformation, counter, target,
                              prefix + "TYPE DE TRANSFORMATION : ", mode)) {
            return failure();
        }
        const std::int32_t periodLine = counter;
        if (!ReadWriteReal(kind.period, counter, target, prefix + "TECH :", mode)) return failure();
        if (!PeriodInBounds(kind.period)) {
            return OutOfBounds(periodLine, "periode hors limites (1E-9 a 1E9 s)", kind.period);
        }
        const std::int32_t delayLine = counter;
        if (!ReadWriteReal(transfer.delay, counter, target, prefix + "RETARD :", mode)) return failure();
        if (!DelayInBounds(transfer.delay)) {
            return OutOfBounds(delayLine, "retard hors limites (-1E9 a 1E9 s)", transfer.delay);
        }
        if (!walkPolynomial(transfer.numerator, "ORDRE NUM : ", "Num(") ||
            !walkPolynomial(transfer.denominator, "ORDRE DEN : ", "Den(")) {
            return failure();
        }
    }
    return {};
}

// The copy of the table a load reads into: slots 1..50 allocated at construction, and its
// names, transfers and kinds released in that order however the load ends.
class StagedTable {
public:
    StagedTable() {
        table_.Transfers = AllocVector<Transfer>(1, MaxTransfers);
        table_.Kinds = AllocVector<TransferKind>(1, MaxTransfers);
    }
    ~StagedTable() {
        ListFree(table_.Names);
        FreeVector(table_.Transfers, 1, MaxTransfers);
        FreeVector(table_.Kinds, 1, MaxTransfers);
    }
    StagedTable(const StagedTable&) = delete;
    StagedTable& operator=(const StagedTable&) = delete;

    [[nodiscard]] TransferTable& Get() { return table_; }

private:
    TransferTable table_;
};

// ---- Closed loops ----
// A closed loop of a delayed loop L (BF) has no rational form. Its transfer lines hold the
// approximation N/(D + N) with L's delay, which every reader of the format loads; after the last
// line the format expects, which readers ignore, one section gives each loop back exactly:
//   "BOUCLES FERMEES :" c, then for j = 1..c with the prefix "BF(j).": "TRANSFERT : " the slot,
//   "RETARD :" L's delay, "ORDRE NUM : " d, "Num(k) : " for k = 0..d, "ORDRE DEN : " e,
//   "Den(k) : " for k = 0..e.

constexpr const char* ClosedLoopsLabel = "BOUCLES FERMEES :";

bool IsClosedLoopSlot(const TransferTable& table, std::int32_t k) {
    return table.Kinds[k].closedLoop && table.Kinds[k].kind == ContinuousKind;
}

// A copy of the table's names, count, transfers and kinds, released with it.
void CopyTable(const TransferTable& from, TransferTable& to) {
    for (int k = 1; k <= MaxTransfers; ++k) {
        to.Transfers[k] = from.Transfers[k];
        to.Kinds[k] = from.Kinds[k];
    }
    for (const ListNode<std::string>* node = ListFirst(from.Names); node != nullptr; node = node->next) {
        ListAppend(to.Names, node->payload);
    }
    to.Count = from.Count;
}

// A degree line and its coefficient lines; false on a missing, unreadable or out-of-range value,
// with `counter` on the failing line.
bool WalkLoopPolynomial(Polynomial& p, const std::string& prefix, std::string_view degreeLabel,
                        std::string_view coeffLabel, std::int32_t& counter, const FieldTarget& target,
                        int mode) {
    std::int32_t degree = p.degree;
    const std::int32_t degreeLine = counter;
    if (!ReadWriteInteger(degree, counter, target, prefix + std::string(degreeLabel), mode)) return false;
    if (degree < 0 || degree > MaxDegree) {
        counter = degreeLine;
        return false;
    }
    p.degree = static_cast<std::int16_t>(degree);
    for (std::int32_t j = 0; j <= degree; ++j) {
        const std::string label = prefix + std::string(coeffLabel) + FormatInt(j) + ") : ";
        if (!ReadWriteReal(p.coeff[static_cast<std::size_t>(j)], counter, target, label, mode)) return false;
    }
    return true;
}

// The section of the closed loops from line `counter` on, in both directions: mode FieldWrite
// appends it for the closed loops of `table` (there must be one at least), FieldRead reads it into
// `table`, each loop replacing its slot's approximation. Returns the first failure.
std::string WalkClosedLoops(TransferTable& table, LineBuffer& buffer, int mode, std::int32_t counter) {
    const FieldTarget target{nullptr, &buffer};
    std::int32_t count = 0;
    for (std::int32_t k = 1; mode == FieldWrite && k <= table.Count; ++k) count += IsClosedLoopSlot(table, k);
    const std::int32_t countLine = counter;
    if (!ReadWriteInteger(count, counter, target, ClosedLoopsLabel, mode)) return LineFailure(counter);
    if (count < 1 || count > table.Count) return LineFailure(countLine);
    std::int32_t next = 0;  // writing: the slot of the last loop written
    for (std::int32_t j = 1; j <= count; ++j) {
        const std::string prefix = "BF(" + FormatInt(j) + ").";
        std::int32_t k = 0;
        if (mode == FieldWrite) {
            do ++next;
            while (!IsClosedLoopSlot(table, next));
            k = next;
        }
        const std::int32_t slotLine = counter;
        if (!ReadWriteInteger(k, counter, target, prefix + "TRANSFERT : ", mode)) return LineFailure(counter);
        if (k < 1 || k > table.Count || table.Kinds[k].kind != ContinuousKind ||
            (mode == FieldRead && table.Kinds[k].closedLoop)) {
            return LineFailure(slotLine);
        }
        Transfer loop = table.Transfers[k];
        const std::int32_t delayLine = counter;
        const bool read =
            ReadWriteReal(loop.delay, counter, target, prefix + "RETARD :", mode) &&
            WalkLoopPolynomial(loop.numerator, prefix, "ORDRE NUM : ", "Num(", counter, target, mode) &&
            WalkLoopPolynomial(loop.denominator, prefix, "ORDRE DEN : ", "Den(", counter, target, mode);
        if (!read) return mode == FieldRead ? LineFailure(counter) : UnwritableValue(TransferName(k));
        if (mode == FieldRead) {
            if (!(loop.delay > 0.0) || !std::isfinite(loop.delay)) return LineFailure(delayLine);
            table.Transfers[k] = loop;
            table.Kinds[k].closedLoop = true;
        }
    }
    return {};
}

// The table written in line order, each closed loop as its approximation, then the section of
// the closed loops when there is one.
std::string WriteTableWithClosedLoops(LineBuffer& buffer) {
    bool any = false;
    for (std::int32_t k = 1; k <= gTable.Count; ++k) any = any || IsClosedLoopSlot(gTable, k);
    if (!any) return WalkTable(gTable, buffer, FieldWrite);
    StagedTable copy;
    TransferTable& approximations = copy.Get();
    CopyTable(gTable, approximations);
    for (std::int32_t k = 1; k <= approximations.Count; ++k) {
        if (!IsClosedLoopSlot(approximations, k)) continue;
        Transfer& t = approximations.Transfers[k];
        Polynomial sum;
        if (!PolyAdd(t.denominator, t.numerator, sum).empty()) return UnwritableValue(TransferName(k));
        t.denominator = sum;  // N/(D + N) with the loop's delay
        approximations.Kinds[k].closedLoop = false;
    }
    if (std::string failure = WalkTable(approximations, buffer, FieldWrite); !failure.empty()) return failure;
    return WalkClosedLoops(gTable, buffer, FieldWrite, buffer.lineCount + 1);
}

// After the walk of the transfers: every slot read is a plain transfer, unless the section of
// the closed loops follows the last line the format expects; any other line there is ignored.
std::string ReadClosedLoops(TransferTable& table, LineBuffer& buffer) {
    std::int32_t line = 3;  // the first line after the transfers
    for (std::int32_t k = 1; k <= table.Count; ++k) {
        table.Kinds[k].closedLoop = false;
        line += 9 + table.Transfers[k].numerator.degree + table.Transfers[k].denominator.degree;
    }
    if (line > buffer.lineCount || LineText(buffer, line).find(ClosedLoopsLabel) == std::string_view::npos) {
        return {};
    }
    return WalkClosedLoops(table, buffer, FieldRead, line);
}

// Reads the n bytes now in the buffer into a copy of the table, which replaces the table only
// when the whole walk succeeded.
std::string LoadBufferedBytes(LineBuffer& buffer, std::int32_t n) {
    if (!LoadLines(buffer, n)) return TooLarge;

    StagedTable owner;
    TransferTable& staged = owner.Get();
    for (int k = 1; k <= MaxTransfers; ++k) {
        staged.Transfers[k] = gTable.Transfers[k];
        staged.Kinds[k] = gTable.Kinds[k];
    }
    std::string failure = WalkTable(staged, buffer, FieldRead);
    if (failure.empty()) failure = ReadClosedLoops(staged, buffer);
    if (failure.empty()) {
        std::swap(gTable.Names, staged.Names);
        gTable.Count = staged.Count;
        for (int k = 1; k <= MaxTransfers; ++k) {
            gTable.Transfers[k] = staged.Transfers[k];
            gTable.Kinds[k] = staged.Kinds[k];
        }
    }
    return failure;
}

// The file's name as a message shows it: its bytes are those of the local encoding, UTF-8 on
// the desktops we run on.
std::string ShownName(const std::string& fileName) {
    return Utf8ToCp1252(fileName);
}

// Reads the whole file into the prepared buffer, without ever waiting on it (a FIFO, a device or
// a folder is refused unread); n is its size.
std::string ReadWholeFile(const std::string& fileName, LineBuffer& buffer, std::int32_t& n) {
    // One byte more than a file may hold tells a file that is too large.
    const auto room = static_cast<std::size_t>(MaxConfigFileBytes) + 1;
    std::size_t total = 0;
    std::string reason;
    if (ReadFileInto(fileName, buffer.bytes.first, room, total, &reason) != FileRead::Done) {
        std::string message = std::string(ReadImpossible) + " " + ShownName(fileName);
        if (!reason.empty()) message += " : " + reason;
        return message;
    }
    if (total > static_cast<std::size_t>(MaxConfigFileBytes)) {
        ReleaseBuffer(buffer);
        return std::string(TooLarge) + " : " + ShownName(fileName);
    }
    n = static_cast<std::int32_t>(total);
    return {};
}

// A failed replacement names the file: "Pb Ecriture fichier NAME", then the reason of a refusal.
std::string NamedWriteFailure(const std::string& fileName, const std::string& failure) {
    std::string message = std::string(WriteFailureText) + " " + ShownName(fileName);
    if (failure.size() > WriteFailureText.size()) message += failure.substr(WriteFailureText.size());
    return message;
}

}  // namespace

std::string LoadConfigBytes(std::string_view bytes, LineBuffer& buffer) {
    PrepareBuffer(buffer);
    if (bytes.size() > static_cast<std::size_t>(MaxConfigFileBytes)) {
        ReleaseBuffer(buffer);
        return TooLarge;
    }
    if (!bytes.empty()) std::memcpy(buffer.bytes.first, bytes.data(), bytes.size());
    return LoadBufferedBytes(buffer, static_cast<std::int32_t>(bytes.size()));
}

std::string SaveConfigBytes(std::string& bytes, LineBuffer& buffer) {
    ClearBuffer(buffer);
    if (std::string failure = WriteTableWithClosedLoops(buffer); !failure.empty()) return failure;
    bytes.assign(buffer.bytes.first, static_cast<std::size_t>(buffer.lastByte) + 1);
    return {};
}

bool ConfigFileExists(const std::string& fileName) {
    std::error_code error;
    return std::filesystem::exists(std::filesystem::status(fileName, error));
}

std::string ConfigFileIO(const std::string& fileName, int mode, LineBuffer& buffer) {
    std::string message;
    if (mode == FieldRead) {
        if (!ConfigFileExists(fileName)) return {};
        PrepareBuffer(buffer);
        std::int32_t n = 0;
        message = ReadWholeFile(fileName, buffer, n);
        if (message.empty()) {
            message = LoadBufferedBytes(buffer, n);
            if (message == TooLarge) message += " : " + ShownName(fileName);  // too many lines
        }
    } else if (mode == FieldWrite) {
        std::string bytes;
        message = SaveConfigBytes(bytes, buffer);
        if (message.empty()) {
            if (std::string failure = ReplaceFileBytes(fileName, bytes); !failure.empty()) {
                message = NamedWriteFailure(fileName, failure);
            }
        }
    }
    if (!message.empty()) ShowError(message);
    return message;
}

}  // namespace qor
