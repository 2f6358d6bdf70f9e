// Where the importer writes a file before it carries its name. Each run makes
// one folder of its own in its destination, "~tessaly-XXXXXXXX" (eight hex
// digits drawn for the run), when its first file goes there; every file is
// written inside it as "~tessaly-XXXXXXXX.part" and renamed from there onto
// its name. Creating a file under a name that does not exist makes the
// system look the name up in the folder, and Wine reads the whole folder for
// it: in the run's own small folder that costs nothing, so a save reads the
// destination folder once (the rename), not twice. The folder is held open
// while the run lasts, so that no other run removes it, and goes when the run
// ends. Where it cannot be made, the temporary is "~tessaly-XXXXXXXX.part"
// beside the file, as it is when the rename has to cross volumes (a mount
// inside the destination).
//
// Both forms are short and not built from the picture's name, so they never
// lengthen a name past the system's limit and never meet a file of the
// user's: a picture named in either form is renamed by the safe-name rule
// (file_names.h), and a name the user gives in one is refused. A file of the
// part form, or a folder of the folder form holding only such files, that no
// process holds open is a leftover of a run that was ended outright, and goes
// when a run next writes into its folder.
#pragma once

#include <windows.h>

#include <string>

#include "unique_owner.h"

class UniqueNames;

// Whether `name` (UTF-8, a last path part) has either of the temporaries'
// forms; case does not count, as on Windows.
bool IsTemporaryName(const std::string& name);

class TemporaryNames {
public:
    // Each name drawn in a destination folder is claimed in `names`, the
    // run's set (may be null). `folder` (UTF-8, "" for none) is where the
    // run's own folder goes; without one, beside the first file.
    explicit TemporaryNames(UniqueNames* names, const std::string& folder = std::string());
    // The run's folder goes, once every file in it has gone.
    ~TemporaryNames() { RemoveFolder(); }
    TemporaryNames(const TemporaryNames&) = delete;
    TemporaryNames& operator=(const TemporaryNames&) = delete;

    // The path (UTF-8) for the temporary of a file in `folderPrefix` ("DIR\"
    // or ""): in the run's folder, made on the first call, or beside the file
    // when that cannot be made.
    std::string Next(const std::string& folderPrefix);
    // A temporary's path beside the file, claimed in nothing: safe to call
    // from a writer thread, since the form is one no other name of the run
    // takes.
    std::string Beside(const std::string& folderPrefix);
    // Removes the run's folder (it must be empty by now: a file left in it
    // keeps it for a later run to clear). Another call to Next makes a new one.
    void RemoveFolder();

private:
    bool MakeFolder(const std::string& prefix);
    std::string Draw(const char* suffix);
    UniqueNames* names_;
    std::string where_;  // the folder prefix the run's folder goes into
    bool placed_;        // where_ is settled
    bool unusable_ = false;
    std::string folder_;  // the run's folder's prefix ("DIR\~tessaly-XXXXXXXX\"), "" until made
    common::UniqueFileHandle held_;
    volatile LONG next_;
};

// Removes every file of the part form in `folder` (UTF-8), and every folder
// of the folder form with the part files in it, that no process holds open;
// the number of files and folders removed.
int RemoveLeftoverTemporaries(const std::string& folder);
