/* idn_probe <host>: opens the instrument, asks "*IDN?", prints the answer,
 * closes.  Exit code 0 on success. */
#include "qvib32.h"

#include <stdio.h>

/* Wrong usage ends with 2, while a failed open, write, read or close ends with 1. */
int main(int argc, char **argv)
{
    int16_t sta = 0, err = 0;
    int32_t cnt = 0;
    char reply[256] = {0};
    int16_t ud;
    if (argc != 2) {
        fprintf(stderr, "usage: idn_probe <host>\n");
        return 2;
    }
    ud = QVDLLibfind(argv[1], &sta, &err, &cnt);
    if (ud < 0) {
        fprintf(stderr, "cannot open %s: iberr %d\n", argv[1], err);
        return 1;
    }
    if (QVDLLibwrt(ud, "*IDN?", &sta, &err, &cnt) & QVIB_ERR) {
        fprintf(stderr, "write failed: iberr %d\n", err);
        return 1;
    }
    /* At most 255 bytes are requested, so the zeroed buffer keeps a final NUL. */
    if (QVDLLilrd(ud, reply, sizeof reply - 1, &sta, &err, &cnt) & QVIB_ERR) {
        fprintf(stderr, "read failed: iberr %d\n", err);
        return 1;
    }
    /* The count limits the output to the bytes received; no newline is added. */
    printf("%.*s", (int)cnt, reply);
    QVDLLibonl(ud, 0, &sta, &err, &cnt);
    return (uint16_t)sta == 0 ? 0 : 1;
}
