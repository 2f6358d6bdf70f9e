// How long each destination folder of a run is written into. The plan notes
// the last picture of the run that goes into each folder; once that picture
// is done nothing of the run comes back to the folder, and what the run
// holds of it (the names it took, the listing it read) can go. So a pull
// into dated folders holds one day's names at a time, and a pull into one
// folder holds that folder's names, not a record of every picture.
// A folder the plan did not foresee (the camera would not give a picture's
// record then, or gave another) stays in use to the end of the run.
#pragma once

#include <cstddef>
#include <map>
#include <string>

class FolderUses {
public:
    // The picture at `position` (1-based, in the run's order) goes into the
    // folder `prefix` (what FolderPrefix gives of the picture's path).
    void Plan(const std::string& prefix, size_t position);
    // True the first time the run writes into the folder (while it is in
    // use): the time to clear leftovers out of it.
    bool FirstWrite(const std::string& prefix);
    // Whether the picture at `position` was the last into the folder; if so
    // the folder is no longer in use.
    bool Done(const std::string& prefix, size_t position);

private:
    struct Use {
        size_t last = static_cast<size_t>(-1);  // never done, when not planned
        bool written = false;
    };
    std::map<std::wstring, Use> uses_;  // by NameKey of the prefix
};
