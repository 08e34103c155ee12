#include "platform/system/FolderEntry.h"

#include <fcntl.h>
#include <sys/stat.h>

bool IsRegularFileEntry(DIR *folder, const dirent *entry)
{
    switch (entry->d_type) {
    case DT_REG:
        return true;
    case DT_LNK:
    case DT_UNKNOWN: {
        // Looked up from the open folder: no walk of its path again.
        struct stat info;
        return ::fstatat(::dirfd(folder), entry->d_name, &info, 0) == 0 && S_ISREG(info.st_mode);
    }
    default:
        return false; // folders, FIFOs, sockets, devices
    }
}
