// The names one run writes (pictures and thumbnails), so that no two of its
// files ever share one. A name a file of the run already took gets "-2",
// "-3" ... before its extension. Names (UTF-8, relative to the run's
// folder) compare without regard to case, as Windows does; "/" and "\" are
// one separator. They are kept per folder, and a folder the run will write
// no more into is let go (Forget), so what a run holds grows with the
// folders it still writes into, not with the pictures it has written.
#pragma once

#include <map>
#include <set>
#include <string>

class UniqueNames {
public:
    // `name` itself when it is free, else its first free numbered form; the
    // result is taken.
    std::string Claim(const std::string& name);
    // Takes `name` when it is free; false (nothing taken) when it is not.
    bool TryClaim(const std::string& name);
    // Whether `name` is taken.
    bool Taken(const std::string& name) const;
    // Lets go of every name in the folder `prefix` ("" for the run's folder
    // itself, "2024\07\" for one inside it; what FolderPrefix gives).
    void Forget(const std::string& prefix);

private:
    // Folder key -> the keys of the last parts taken in it.
    std::map<std::wstring, std::set<std::wstring>> folders_;
};

// The key names compare by: upper case, "/" as "\".
std::wstring NameKey(const std::string& utf8);

// The name with "-N" before its extension: "a-2.jpg" of "a.jpg" (N from 2).
std::string NumberedName(const std::string& name, int n);
