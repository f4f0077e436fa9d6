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

bool DataFileIsReadOnly(const CString& path)
{
    struct stat st;
    return ::stat(path, &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

CString RenameDataFileNoReplace(const CString& from, const CString& to)
{
    CString error;
    struct stat st;
    if (::lstat(to, &st) == 0) {
        error.Format("%s already exists", to.GetString());
        return error;
    }
    // A hard link never replaces anything; a folder (which cannot be linked) is renamed after
    // the check above.
    if (::link(from, to) == 0) {
        ::unlink(from);
        return error;
    }
    if (::stat(from, &st) == 0 && S_ISDIR(st.st_mode) && std::rename(from, to) == 0)
        return error;
    error.Format("cannot rename %s to %s: %s", from.GetString(), to.GetString(), std::strerror(errno));
    return error;
}
