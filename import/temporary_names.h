// The names of the importer's temporaries: "~tessaly-XXXXXXXX.part", eight
// hex digits drawn for the run. Short and not built from the picture's name,
// so they never lengthen a name past the system's limit and never meet a
// file of the user's: a picture named in this form is renamed by the
// safe-name rule (file_names.h), and a name the user gives in it is refused.
// A file of exactly this form that no process holds open is a leftover of a
// run that was ended outright, and goes when a run next writes into its
// folder.
#pragma once

#include <string>

class UniqueNames;

// Whether `name` (UTF-8, a last path part) has the temporaries' form; case
// does not count, as on Windows.
bool IsTemporaryName(const std::string& name);

class TemporaryNames {
public:
    // Each name drawn is claimed in `names`, the run's set (may be null).
    explicit TemporaryNames(UniqueNames* names);
    // The next name for `folderPrefix` ("DIR\" or ""), claimed as
    // folderPrefix + name.
    std::string Next(const std::string& folderPrefix);

private:
    UniqueNames* names_;
    unsigned next_;
};

// Removes every file of the temporaries' form in `folder` (UTF-8) that no
// process holds open; the number removed.
int RemoveLeftoverTemporaries(const std::string& folder);
