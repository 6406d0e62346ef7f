// storage/ConfigFile.h — the configuration file of the transfer table (extension "Qo3"): its
// reading and writing, in memory and on disk.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/Files.h"  // ReplaceFileBytes, which saves the file
#include "storage/Ystrings.h"

namespace qor {

// A file of more bytes than this is refused with "Fichier Trop Volumineux".
inline constexpr std::int32_t MaxConfigFileBytes = 7'999'999;

// The values a stored transfer may hold in the file, in seconds: the sampling period as the
// inspector (1e-9 .. 1e6) and the conversion dialog (1e-9 .. 1e9) let it be set, and the delay
// in magnitude (the inspector sets 0 .. 1e6; products of transfers add delays, quotients
// subtract them, so a formula may give a larger or a negative one). The save refuses what the
// load would refuse, so that a file the system wrote always loads.
inline constexpr double MinStoredPeriod = 1e-9;
inline constexpr double MaxStoredPeriod = 1e9;
inline constexpr double MaxStoredDelay = 1e9;

// The file, Windows-1252 text with CR LF endings, one labelled value a line in this order:
//   "VERSION QOR :" 1, "NOMBRE DE TRANSFERTS :" n (0..50), then for each transfer i, with the
//   prefix "TRF(i).": "NOM : " name, "TYPE DE TRANSFERT : " kind, "TYPE DE TRANSFORMATION : "
//   code, "TECH :" period, "RETARD :" delay, "ORDRE NUM : " d (0..50), "Num(j) : " for j = 0..d,
//   "ORDRE DEN : " e (0..50), "Den(j) : " for j = 0..e.
// Integers in decimal, reals in the 23-character form of FormatFieldReal, names byte for byte.
// One walk of the table serves both directions.
//
// A closed loop of a delayed loop L = N/D·e^(-τp) (TransferKind::closedLoop) is written in its
// transfer's lines as N/(D + N) with the delay τ, which a reader of the lines above loads as a
// plain transfer; after the last of them, a section that such readers ignore gives each loop
// back: "BOUCLES FERMEES :" c (1..n), then for j = 1..c with the prefix "BF(j).": "TRANSFERT : "
// the 1-based slot (a continuous transfer, each once), "RETARD :" τ (> 0), "ORDRE NUM : " d,
// "Num(k) : " for k = 0..d, "ORDRE DEN : " e, "Den(k) : " for k = 0..e. The section is written
// only when a loop is stored. Reading takes it when the line after the transfers holds its
// first label (every slot read is otherwise a plain transfer); a section that does not read
// whole fails the load with the line message.
//
// Reading takes each value from the line whose number is due, after the first occurrence of its
// label anywhere in the line; the version value is ignored, lines after the last value too.
// Loading is all or nothing: the file is read into a copy of the table (slots after the new
// count keep their former content) that replaces the table only when every value was read.
// Failures, the table then unchanged, with L = "probleme de lecture / ecriture a la ligne " + n:
//   L                                                 a line missing or unreadable, a count or a
//                                                     degree out of range
//   L + " : periode hors limites (1E-9 a 1E9 s) : " + the value   (15 digits, FormatReal)
//   L + " : retard hors limites (-1E9 a 1E9 s) : " + the value
//   L + " : nom reserve : " + name                    P, Z, W or PI (ReservedNames)
//   L + " : nom en double : " + name                  the name of an earlier transfer
//   "Fichier Trop Volumineux"                         more than 7,999,999 bytes or 500,000 lines
// Returns the message, empty on success. Does not show it. Safe on any bytes.
[[nodiscard]] std::string LoadConfigBytes(std::string_view bytes, LineBuffer& buffer);

// The table written as the file's bytes, through the buffer. Fails, writing nothing, when a
// name is empty, holds a CR or LF, or makes its line longer than 253 characters, and when a real
// is infinite or not a number, or a period or delay lies outside the bounds above: these would
// not read back as they were. Returns the message.
[[nodiscard]] std::string SaveConfigBytes(std::string& bytes, LineBuffer& buffer);

// True when something of that name exists (a folder included: reading it then fails).
[[nodiscard]] bool ConfigFileExists(const std::string& fileName);

// Mode FieldRead loads the file into the table; nothing happens, and nothing is shown, when no
// file of that name exists. The file is read through ReadFileInto, so that no kind of file can
// hold the command up; with NAME the file's name:
//   "lecture fichier impossible " + NAME                it cannot be opened or read
//   the same + " : " + the reason                       a folder, device, FIFO or socket, unread
//   "Fichier Trop Volumineux : " + NAME                 more than 7,999,999 bytes
//   LoadConfigBytes' line failures
// Mode FieldWrite saves the table to the file through ReplaceFileBytes; a failure gives "Pb
// Ecriture fichier " + NAME, then the reason when the target is not a regular file (" : la
// destination est un dossier, rien n'est ecrit"). Shows the first failure through ShowError and
// returns it (empty on success); any other mode does nothing.
std::string ConfigFileIO(const std::string& fileName, int mode, LineBuffer& buffer);

}  // namespace qor
