// app/FileCommands.cpp — the file commands' state and their commands.
#include "app/FileCommands.h"

#include <filesystem>

#include "core/Messages.h"
#include "core/Text.h"

namespace qor {

// Shared state behind the open and save commands: the requests read the folder, name and extension
// from it, and both commands update the name and pass its line buffer to ConfigFileIO. The folder
// is changed separately, through SetConfigurationFolder or RememberFolderOf; loading or saving a
// file does not move it.
ConfigFileState gConfigFiles;

namespace {

constexpr const char* ConfigurationFilter = "Configurations QOR (*.Qo3)";

FileDialogRequest ConfigurationRequest(const char* caption) {
    return FileDialogRequest{caption, gConfigFiles.defaultDirectory, gConfigFiles.currentFileName,
                             ConfigurationFilter, gConfigFiles.defaultExtension};
}

}  // namespace

void ResetConfigFileState() {
    // Must come before the assignment, which replaces the buffer member whose storage is to be
    // released.
    ReleaseBuffer(gConfigFiles.buffer);
    gConfigFiles = ConfigFileState{};
}

std::string Ouvrir1Click(const std::string& fileName) {
    // Recorded before the reading, so the next dialog proposes this name even when loading fails.
    gConfigFiles.currentFileName = fileName;
    return ConfigFileIO(fileName, FieldRead, gConfigFiles.buffer);
}

std::string Fermer1Click(const std::string& fileName) {
    gConfigFiles.currentFileName = fileName;
    return ConfigFileIO(fileName, FieldWrite, gConfigFiles.buffer);
}

std::string OpenNamedConfigFile(const std::string& fileName) {
    // Tested before Ouvrir1Click, so a missing file leaves the current file name unchanged.
    if (!ConfigFileExists(fileName)) {
        // File names are the bytes of the local encoding, UTF-8 on the desktops we run on.
        std::string message = "Fichier de configuration introuvable : " + Utf8ToCp1252(fileName);
        ShowError(message);
        return message;
    }
    return Ouvrir1Click(fileName);
}

FileDialogRequest OpenConfigurationRequest() {
    return ConfigurationRequest("Ouvrir");
}

FileDialogRequest SaveConfigurationRequest() {
    return ConfigurationRequest("Enregistrer la configuration");
}

void SetConfigurationFolder(const std::string& folder) {
    gConfigFiles.defaultDirectory = folder;
}

void RememberFolderOf(const std::string& fileName) {
    // An empty result means the folder could not be found; the remembered one is then kept.
    if (std::string folder = FolderOf(fileName); !folder.empty()) gConfigFiles.defaultDirectory = folder;
}

std::string FolderOf(const std::string& fileName) {
    std::error_code error;
    // The error_code overload reports failure without throwing. The file need not exist: from
    // /home/a, "Test.Qo3" gives /home/a.
    const std::filesystem::path absolute = std::filesystem::absolute(fileName, error);
    if (error) return {};
    return absolute.parent_path().string();
}

}  // namespace qor
