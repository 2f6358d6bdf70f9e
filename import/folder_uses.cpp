/*
 * Plan, FirstWrite and Done share one map entry per folder, which Done erases.
 */
#include "folder_uses.h"

#include "unique_names.h"

// The latest call wins, so positions must come in rising order.
void FolderUses::Plan(const std::string& prefix, size_t position) { uses_[NameKey(prefix)].last = position; }

bool FolderUses::FirstWrite(const std::string& prefix) {
    Use& use = uses_[NameKey(prefix)];
    const bool first = !use.written;
    use.written = true;
    return first;
}

bool FolderUses::Done(const std::string& prefix, size_t position) {
    const auto use = uses_.find(NameKey(prefix));
    if (use == uses_.end() || use->second.last != position) return false;
    // The written flag goes too, so FirstWrite would be true again.
    uses_.erase(use);
    return true;
}
