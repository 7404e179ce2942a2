// A one-file FUSE file system whose reads stall: it serves a copy of SOURCE
// under the same name, and a read that reaches byte STALL_AT of it waits
// until the process is sent SIGUSR1, as reads from a hung network share or a
// dying disk do. Reads of the last 64 KiB go through: type finders look for
// tags there before the medium starts. Each read it holds back is told on
// standard error ("holding a read at byte N"), so that a test knows the
// reads did stall rather than guess it from the time that passed.
//
//   stallfs SOURCE STALL_AT MOUNTPOINT
//
// It stays in the foreground and unmounts when it ends (SIGTERM).
#define FUSE_USE_VERSION 31

#include <cerrno>
#include <fcntl.h>
#include <fuse.h>
#include <libgen.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* source;
char name[4096];
off_t stallAt;
volatile sig_atomic_t released;

void release(int sig) { (void)sig; released = 1; }

int isOurs(const char* path) { return path[0] == '/' && strcmp(path + 1, name) == 0; }

int getAttr(const char* path, struct stat* st, struct fuse_file_info* fi)
{
    (void)fi;
    memset(st, 0, sizeof *st);
    if (strcmp(path, "/") == 0) {
        st->st_mode = S_IFDIR | 0755;
        st->st_nlink = 2;
        return 0;
    }
    if (!isOurs(path))
        return -ENOENT;
    struct stat real;
    if (stat(source, &real) != 0)
        return -errno;
    st->st_mode = S_IFREG | 0444;
    st->st_nlink = 1;
    st->st_size = real.st_size;
    return 0;
}

int readDir(const char* path, void* buf, fuse_fill_dir_t fill, off_t off,
                   struct fuse_file_info* fi, enum fuse_readdir_flags flags)
{
    (void)off;
    (void)fi;
    (void)flags;
    if (strcmp(path, "/") != 0)
        return -ENOENT;
    fill(buf, ".", nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
    fill(buf, "..", nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
    fill(buf, name, nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
    return 0;
}

int openFile(const char* path, struct fuse_file_info* fi)
{
    if (!isOurs(path))
        return -ENOENT;
    if ((fi->flags & O_ACCMODE) != O_RDONLY)
        return -EACCES;
    // Every read comes here, not from the page cache: a short read is then
    // a short read, not the end of the file.
    fi->direct_io = 1;
    return 0;
}

constexpr off_t kTail = 64 * 1024;

int readFile(const char* path, char* buf, size_t size, off_t off, struct fuse_file_info* fi)
{
    (void)path;
    (void)fi;
    struct stat real;
    if (stat(source, &real) != 0)
        return -errno;
    const bool tail = off >= real.st_size - kTail;
    if (!released && !tail && off >= stallAt)
        fprintf(stderr, "holding a read at byte %lld\n", static_cast<long long>(off));
    while (!released && !tail && off >= stallAt)
        usleep(20000);
    if (!released && !tail && off < stallAt && off + static_cast<off_t>(size) > stallAt)
        size = static_cast<size_t>(stallAt - off);
    FILE* f = fopen(source, "rb");
    if (!f)
        return -errno;
    size_t got = 0;
    if (fseeko(f, off, SEEK_SET) == 0)
        got = fread(buf, 1, size, f);
    fclose(f);
    return static_cast<int>(got);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        fprintf(stderr, "usage: stallfs SOURCE STALL_AT MOUNTPOINT\n");
        return 2;
    }
    source = argv[1];
    char copy[4096];
    snprintf(copy, sizeof copy, "%s", source);
    snprintf(name, sizeof name, "%s", basename(copy));
    stallAt = static_cast<off_t>(strtoll(argv[2], nullptr, 10));
    signal(SIGUSR1, release);
    static const struct fuse_operations ops = {
        .getattr = getAttr, .open = openFile, .read = readFile, .readdir = readDir};
    char foreground[] = "-f", option[] = "-o", autoUnmount[] = "auto_unmount";
    char* args[] = {argv[0], foreground, option, autoUnmount, argv[3], nullptr};
    return fuse_main(5, args, &ops, nullptr);
}
