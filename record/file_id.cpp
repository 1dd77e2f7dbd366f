// Which file a path names (see file_id.h).
#include "file_id.h"

#include <sys/stat.h>

std::optional<FileId> file_id(const std::string& path) {
#if defined(_WIN32)
    // Windows' stat gives every file the inode 0: no identity to compare.
    (void)path;
    return std::nullopt;
#endif
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) return std::nullopt;
    return FileId{status.st_dev, status.st_ino};
}
