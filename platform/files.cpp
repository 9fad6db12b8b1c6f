/*
 * Thin wrappers over the POSIX and Windows file calls the commands need.
 */
#include "platform/files.h"

#include <fcntl.h>
#if defined(_WIN32)
#include <io.h>
#include <sys/stat.h>
#else
#include <unistd.h>
#endif

std::FILE *create_new_file(const std::string &path)
{
#if defined(_WIN32)
    const int fd = _open(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
    if (fd < 0) return nullptr;
    std::FILE *file = _fdopen(fd, "wb");
    if (!file) _close(fd);
#else
    // O_EXCL makes the open fail when the name exists, checked in the same call that creates the
    // file.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    std::FILE *file = fdopen(fd, "wb");
    // Closing the descriptor when fdopen fails keeps it from leaking.
    if (!file) close(fd);
#endif
    return file;
}

void remove_file_in_signal_handler(const char *path)
{
#if defined(_WIN32)
    _unlink(path);
#else
    unlink(path);
#endif
}
