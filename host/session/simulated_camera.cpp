#include "simulated_camera.h"

#include <windows.h>

#include <string>
#include <vector>

#include "console_output.h"
#include "output_level.h"
#include "simulator_control.h"
#include "text_encoding.h"

namespace {

std::vector<std::string> TakeSimulatorMessages() {
    std::vector<std::string> messages;
    for (const std::wstring& message : simulator::TakeMessages()) messages.push_back(common::Utf8FromWide(message));
    return messages;
}

// "1 file", "40 files".
std::string Count(int count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// The folder camera's notes on what it served otherwise than the folder
// holds, in one line: a folder of a few hundred files may give a note for
// every other file. The forms are those SimCam_LoadFolderW documents.
std::string NotesSummary(const std::vector<std::string>& notes) {
    auto has = [](const std::string& note, const char* text) { return note.find(text) != std::string::npos; };
    int notPictures = 0, tooLarge = 0, otherFiles = 0, folders = 0, renamed = 0, other = 0;
    for (const std::string& note : notes) {
        if ((note.rfind("the folder ", 0) == 0 || note.rfind("the hidden folder ", 0) == 0) &&
            has(note, " is left out"))
            ++folders;
        else if (has(note, " is left out: it is not an image file"))
            ++notPictures;
        else if (has(note, " is left out: ") && has(note, " bytes, and a camera picture's size"))
            ++tooLarge;
        else if (has(note, " is left out"))
            ++otherFiles;
        else if (has(note, " is served as "))
            ++renamed;
        else
            ++other;
    }
    std::vector<std::string> parts;
    if (const int files = notPictures + tooLarge + otherFiles; files > 0) {
        std::vector<std::string> why;
        if (notPictures > 0)
            why.push_back(notPictures == 1 ? "1 not a picture" : Count(notPictures, "", "not pictures"));
        if (tooLarge > 0) why.push_back(std::to_string(tooLarge) + " too large for a camera");
        if (otherFiles > 0) why.push_back(std::to_string(otherFiles) + " for other reasons");
        std::string part = Count(files, "file", "files") + " left out: ";
        for (size_t i = 0; i < why.size(); ++i) part += (i == 0 ? "" : ", ") + why[i];
        parts.push_back(part);
    }
    if (folders > 0) parts.push_back(Count(folders, "folder", "folders") + " left out");
    if (renamed > 0) parts.push_back(Count(renamed, "file", "files") + " served under another name");
    if (other > 0) parts.push_back(Count(other, "other note", "other notes"));
    std::string line;
    for (const std::string& part : parts) line += part + "; ";
    return line + "--verbose lists them";
}

}  // namespace

bool SimulatorSetUp() {
    const std::wstring error = simulator::SetupError();
    if (error.empty()) return true;
    Err("tessaly-host: %s\n", common::Utf8FromWide(error).c_str());
    return false;
}

void PrintSimulatorMessages(const char* prefix) {
    for (const std::string& message : TakeSimulatorMessages()) Err("%s%s\n", prefix, message.c_str());
}

bool IsCameraLinkName(const std::string& name) {
    int32_t link = 0;
    return simulator::CameraLinkByName(name, &link);
}

bool SetSimulatedCameraLink(const std::string& name) {
    int32_t link = 0;
    if (!simulator::CameraLinkByName(name, &link)) return false;  // refused as bad usage before the module was loaded
    if (!simulator::SetLink(link)) {
        Err("tessaly-host: --camera-link works only with the simulated camera library; the DIGITACAM.dll "
            "in use is another one\n");
        return false;
    }
    return true;
}

bool LoadSimulatedCamera(const std::string& folder) {
    int loaded = 0;
    if (!simulator::LoadFolder(common::WideFromUtf8(folder), &loaded)) {
        Err("tessaly-host: --camera-dir works only with the simulated camera library; the DIGITACAM.dll "
            "in use is another one\n");
        return false;
    }
    const std::vector<std::string> notes = TakeSimulatorMessages();
    if (loaded < 0 || IsVerbose()) {
        for (const std::string& note : notes) Err("tessaly-host: %s%s\n", loaded < 0 ? "" : "note: ", note.c_str());
    } else if (!notes.empty() && !IsQuiet()) {
        Err("tessaly-host: note: %s\n", NotesSummary(notes).c_str());
    }
    if (loaded < 0) return false;
    if (loaded == 0 && !IsQuiet())
        Err("tessaly-host: note: %s holds no image files (.jpg, .png, .bmp, .tif); the camera is empty\n",
            folder.c_str());
    return true;
}
