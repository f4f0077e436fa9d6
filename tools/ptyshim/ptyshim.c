/*
 * LD_PRELOAD shim for the Wine process: gives a pseudo-terminal the modem-control lines of a
 * real serial port. Wine's serial wait reads the lines with TIOCMGET, which a pty refuses;
 * without them WaitCommEvent fails (error 50) or never reports a received character.
 *
 * On a pty only: TIOCMGET answers CTS, DSR and CD up (plus whatever DTR/RTS were last set),
 * and TIOCMSET/TIOCMBIS/TIOCMBIC are accepted and remembered. Every other call, and every
 * call on a real device, goes to the C library untouched.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdarg.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>

typedef int (*ioctl_fn)(int, unsigned long, ...);

static int is_pty(int fd)
{
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode))
        return 0;
    /* Unix98 pty slaves (136-143) and the master multiplexer (5:2). */
    unsigned maj = major(st.st_rdev);
    return (maj >= 136 && maj <= 143) || (maj == 5 && minor(st.st_rdev) == 2);
}

static int g_outputLines = TIOCM_DTR | TIOCM_RTS;

int ioctl(int fd, unsigned long request, ...)
{
    static ioctl_fn real_ioctl;
    if (!real_ioctl)
        real_ioctl = (ioctl_fn)dlsym(RTLD_NEXT, "ioctl");

    va_list ap;
    va_start(ap, request);
    void *arg = va_arg(ap, void *);
    va_end(ap);

    if (request == TIOCMGET || request == TIOCMSET || request == TIOCMBIS || request == TIOCMBIC) {
        int saved = errno;
        int rc = real_ioctl(fd, request, arg);
        if (rc == 0 || !is_pty(fd))
            return rc;
        errno = saved;
        int *bits = (int *)arg;
        switch (request) {
        case TIOCMGET:
            *bits = g_outputLines | TIOCM_CTS | TIOCM_DSR | TIOCM_CD;
            break;
        case TIOCMSET:
            g_outputLines = *bits & (TIOCM_DTR | TIOCM_RTS);
            break;
        case TIOCMBIS:
            g_outputLines |= *bits & (TIOCM_DTR | TIOCM_RTS);
            break;
        case TIOCMBIC:
            g_outputLines &= ~*bits;
            break;
        }
        return 0;
    }
    return real_ioctl(fd, request, arg);
}
