// Opening the data file on POSIX systems, for the command-line tools and the
// native tests. The file descriptor is kept in file and the length of the view
// in mapping.
#include "database.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

static int DescriptorOf(DatabaseHandle file)
{
    return (int)(intptr_t)file;
}

void OpenDatabase(const char* path, Database* db)
{
    if (path == NULL || db == NULL)
        return;
    ResetDatabase(db);

    // Non-blocking, so that a FIFO named as the data file is refused below
    // instead of waiting forever for a writer.
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    db->file = (DatabaseHandle)(intptr_t)fd;

    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < DATABASE_HEADER_SIZE ||
        (uint64_t)info.st_size > UINT32_MAX)
        goto done;
    {
        void* view = mmap(NULL, (size_t)info.st_size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (view == MAP_FAILED)
            goto done;
        db->view = (const unsigned char*)view;
        db->mapping = (DatabaseHandle)(uintptr_t)info.st_size;
    }
    if (CheckDatabaseImage(db->view, (uint64_t)info.st_size).status == DATABASE_OK)
        db->records = (const EnergyRecord*)(db->view + DATABASE_HEADER_SIZE);
done:
    if (db->records == NULL)
        CloseDatabase(db);
}

void CloseDatabase(Database* db)
{
    if (db == NULL)
        return;
    if (db->view != NULL)
        munmap((void*)db->view, (size_t)(uintptr_t)db->mapping);
    if (db->file != DATABASE_NO_FILE)
        close(DescriptorOf(db->file));
    ResetDatabase(db);
}
