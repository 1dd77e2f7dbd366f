// Which file a path names, whatever its spelling ("results", "./results",
// "/abs/results", a link to it): its device and inode. The readers of
// records take each file once by it, and no output may be one of the
// inputs by it.
#pragma once

#include <sys/types.h>

#include <compare>
#include <optional>
#include <string>

struct FileId {
    dev_t device;
    ino_t inode;
    auto operator<=>(const FileId&) const = default;
};

// The file `path` names, links followed; none where nothing is there yet
// (or it cannot be looked at).
std::optional<FileId> file_id(const std::string& path);
