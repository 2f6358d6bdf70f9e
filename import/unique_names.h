// The names one run writes (pictures, thumbnails, temporaries), so that no
// two of its files ever share one. A name a file of the run already took
// gets "-2", "-3" ... before its extension. Names (UTF-8, relative to the
// run's folder) compare without regard to case, as Windows does; "/" and
// "\" are one separator.
#pragma once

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

private:
    std::set<std::wstring> taken_;
};

// The key names compare by: upper case, "/" as "\".
std::wstring NameKey(const std::string& utf8);

// The name with "-N" before its extension: "a-2.jpg" of "a.jpg" (N from 2).
std::string NumberedName(const std::string& name, int n);
