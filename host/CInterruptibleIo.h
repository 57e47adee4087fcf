#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

// Opening, reading and writing that an interrupt (see CInterrupt) ends
// wherever they would wait: a named pipe nobody has opened at the other
// end, a writer that sends nothing, a reader that takes nothing. The
// waits are in poll(), beside the interrupt's signalled pipe; a call that
// an interrupt ended fails with errno ECANCELED. Regular files never wait
// and are passed straight through.
class CInterruptibleIo
{
public:
    // open(path, O_RDONLY): a named pipe is opened without waiting for a
    // writer (Read waits for one). -1 with errno.
    static int OpenForReading(const std::string& path);
    // open(path, O_WRONLY) of an existing pipe or device: a named pipe is
    // opened once a reader has it open, and is then written without
    // blocking. -1 with errno.
    static int OpenForWriting(const std::string& path);

    // read() that waits in poll for data or the end of the stream.
    static ssize_t Read(int fd, void* buffer, size_t size);
    // All of the bytes; a full pipe (its descriptor non-blocking) is waited
    // for in poll. False with errno.
    static bool WriteAll(int fd, const uint8_t* bytes, size_t size);

    // While it lives, a pipe or socket fd (standard output, say) is
    // written without blocking, so that WriteAll can wait for it in poll;
    // the descriptor's flags are restored afterwards.
    class CNonBlocking
    {
    public:
        explicit CNonBlocking(int fd);
        ~CNonBlocking();
        CNonBlocking(const CNonBlocking&) = delete;
        CNonBlocking& operator=(const CNonBlocking&) = delete;

    private:
        int mFd;
        int mFlags = -1;
    };
};
