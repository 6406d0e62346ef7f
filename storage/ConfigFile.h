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
// Failures, the table then unchanged:
//   "probleme de lecture / ecriture a la ligne " + n  a line missing, unreadable or out of range
//   "Fichier Trop Volumineux"                         more than 7,999,999 bytes or 500,000 lines
// Returns the message, empty on success. Does not show it. Safe on any bytes.
[[nodiscard]] std::string LoadConfigBytes(std::string_view bytes, LineBuffer& buffer);

// The table written as the file's bytes, through the buffer. Fails, writing nothing, when a
// name is empty, holds a CR or LF, or makes its line longer than 253 characters, and when a real
// is infinite or not a number: these would not read back as they were. Returns the message.
[[nodiscard]] std::string SaveConfigBytes(std::string& bytes, LineBuffer& buffer);

// True when something of that name exists (a folder included: reading it then fails).
[[nodiscard]] bool ConfigFileExists(const std::string& fileName);

// Mode FieldRead loads the file into the table; nothing happens, and nothing is shown, when no
// file of that name exists; a file that cannot be read gives "lecture fichier impossible".
// Mode FieldWrite saves the table to the file through ReplaceFileBytes (a failure gives "Pb
// Ecriture fichier", with the reason when the target is not a regular file). Shows the first
// failure through ShowError and returns it (empty on success); any other mode does nothing.
std::string ConfigFileIO(const std::string& fileName, int mode, LineBuffer& buffer);

}  // namespace qor
