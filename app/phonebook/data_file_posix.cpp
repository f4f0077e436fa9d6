/**
 * @file data_file_posix.cpp
 * @brief Replacing a data file in one step on POSIX systems (the host build).
 */
#include "data_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

CString ReplaceDataFile(const CString& from, const CString& to)
{
    CString error;
    // The new file's data must be on the disk before its name replaces the old one.
    const int fd = ::open(from, O_RDONLY);
    if (fd < 0 || ::fsync(fd) != 0) {
        error.Format("Cannot flush %s: %s.", from.GetString(), std::strerror(errno));
        if (fd >= 0)
            ::close(fd);
        return error;
    }
    ::close(fd);
    if (std::rename(from, to) != 0)
        error.Format("Cannot replace %s: %s.", to.GetString(), std::strerror(errno));
    return error;
}

void RemoveDataFile(const CString& path)
{
    ::unlink(path);
}

bool DataFileExists(const CString& path)
{
    struct stat st;
    return ::stat(path, &st) == 0;
}
