/*
 * A VISA client that ends without closing anything, as small programs do:
 *   exit_client rm                      opens the default resource manager
 *   exit_client session NAME            ... and a session on NAME
 *   exit_client events NAME             ... and enables service requests
 * then returns from main.  Exit status 0 unless a VISA call failed.
 */
#define _POSIX_C_SOURCE 200809L

#include "visa.h"

#include <stdio.h>
#include <string.h>
#include <time.h>

int main(int argc, char **argv)
{
    const char *form = argc > 1 ? argv[1] : "rm";
    ViSession rm = VI_NULL, vi = VI_NULL;
    ViStatus status = viOpenDefaultRM(&rm);
    if (status < VI_SUCCESS) {
        fprintf(stderr, "viOpenDefaultRM: 0x%08X\n", (unsigned)status);
        return 2;
    }
    if (strcmp(form, "rm") == 0)
        return 0;
    if (argc < 3)
        return 2;
    status = viOpen(rm, argv[2], VI_NO_LOCK, 0, &vi);
    if (status < VI_SUCCESS) {
        fprintf(stderr, "viOpen: 0x%08X\n", (unsigned)status);
        return 3;
    }
    if (strcmp(form, "events") == 0) {
        status = viEnableEvent(vi, VI_EVENT_SERVICE_REQ, VI_QUEUE, VI_NULL);
        if (status < VI_SUCCESS) {
            fprintf(stderr, "viEnableEvent: 0x%08X\n", (unsigned)status);
            return 4;
        }
        /* Let the watcher get into its wait. */
        struct timespec pause = {0, 200 * 1000 * 1000};
        nanosleep(&pause, NULL);
    }
    return 0;
}
