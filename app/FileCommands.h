// app/FileCommands.h — the main window's two file commands, "Ouvrir" and "Enregistrer la
// configuration", without their dialogs: what the dialogs are opened with, the folder they
// remember, and the loading or saving of the file chosen.
#pragma once

#include <string>

#include "storage/ConfigFile.h"

namespace qor {

// State of the two file commands for the run.
struct ConfigFileState {
    std::string currentFileName = "Test.Qo3";  // proposed by both dialogs
    std::string defaultExtension = "Qo3";
    std::string defaultDirectory;  // initial directory of both dialogs; empty: the working one
    LineBuffer buffer;             // storage allocated at first use, then kept
    friend bool operator==(const ConfigFileState&, const ConfigFileState&) = default;
};
extern ConfigFileState gConfigFiles;
// Releases the buffer's storage and restores the initial values.
void ResetConfigFileState();

// "Ouvrir" once the dialog gave `fileName`: it becomes the current file name and is loaded
// (ConfigFileIO mode FieldRead). Returns the message shown, empty when none. Whatever happened,
// the window then hides its panels and refreshes its transfer list.
std::string Ouvrir1Click(const std::string& fileName);
// "Enregistrer la configuration" once the dialog gave `fileName`: it becomes the current file
// name and the table is saved to it. Returns the message shown, empty on success.
std::string Fermer1Click(const std::string& fileName);

// "Ouvrir" on a file named outside any dialog (the program's argument): a file that is not there
// shows "Fichier de configuration introuvable : " and its name instead of nothing. Returns the
// message shown, empty when none.
std::string OpenNamedConfigFile(const std::string& fileName);

// What a file dialog is opened with; texts in the library's Windows-1252, paths in the system's
// encoding.
struct FileDialogRequest {
    std::string caption;
    std::string directory;      // initial folder
    std::string fileName;       // proposed name
    std::string filter;         // e.g. "Configurations QOR (*.Qo3)"
    std::string defaultSuffix;  // added to a name typed without one
};

// The dialogs of "Ouvrir" and "Enregistrer la configuration": the remembered folder, the current
// file name and the configuration files' filter and extension.
[[nodiscard]] FileDialogRequest OpenConfigurationRequest();
[[nodiscard]] FileDialogRequest SaveConfigurationRequest();

// The folder both dialogs open first from now on (the program sets it to the user's documents).
void SetConfigurationFolder(const std::string& folder);
// The folder of a file just chosen or named becomes the one both dialogs open first.
void RememberFolderOf(const std::string& fileName);

// The absolute folder holding `fileName` (relative names are taken from the working folder);
// empty when the working folder cannot be known.
[[nodiscard]] std::string FolderOf(const std::string& fileName);

}  // namespace qor
