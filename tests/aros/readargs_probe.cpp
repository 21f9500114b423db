/* SPDX-License-Identifier: MIT */
/*
 * ReadArgs probe: parses each line of its standard input against the tool's template, as a program that
 * hands ReadArgs a buffer of its own does (RDA_Source: the line and a line feed), and prints one result
 * a line:
 *   ok X=100 Y=- CLICK=ffffffff DOUBLECLICK=0 UNSELECT=0
 *   fail 115
 * X and Y are the numbers their slots point at, or `-` for a slot left as it was (0); a switch is the
 * low 32 bits of its slot, in hex. Each line is parsed twice: first with RDAF_NOPROMPT, then without it
 * (a line that ends with a `?` then shows the template on standard output and takes the rest of the
 * buffer as its answer), each result on its line, the second after a tab.
 * The same source is built for AROS and for the hosted machine, which must print the same.
 */
#if defined(__MORPHOS__)
#define __IXEMUL_EXEC_MIXING_ALLOWED
#endif

#include <dos/dos.h>
#include <dos/rdargs.h>
#include <exec/types.h>
#include <proto/dos.h>
#include <proto/exec.h>

#include <stdio.h>
#include <string.h>

namespace
{

#if defined(__AROS__)
typedef SIPTR Slot; /* AROS's ReadArgs takes slots as wide as an address */
#else
typedef LONG Slot;
#endif

const char templ[] = "X/N,Y/N,CLICK/S,DOUBLECLICK/S,UNSELECT/S";
char line[1 << 16];

void number(Slot slot, char *out, size_t size)
{
    if (slot)
        snprintf(out, size, "%ld", (long)*(LONG *)slot);
    else
        snprintf(out, size, "-");
}

void parse(size_t length, LONG flags)
{
    struct RDArgs *rdargs = (struct RDArgs *)AllocDosObject(DOS_RDARGS, NULL);
    if (!rdargs)
    {
        printf("no parser object");
        return;
    }
    rdargs->RDA_Source.CS_Buffer = (decltype(rdargs->RDA_Source.CS_Buffer))line; /* UBYTE * on AROS */
    rdargs->RDA_Source.CS_Length = (LONG)length;
    rdargs->RDA_Source.CS_CurChr = 0;
    rdargs->RDA_Flags = flags;
    Slot slots[5] = {0, 0, 0, 0, 0};
    /* What the parse prints (its template) comes after what this program printed before it. */
    fflush(stdout);
    if (ReadArgs(templ, slots, rdargs))
    {
        char x[16], y[16];
        number(slots[0], x, sizeof x);
        number(slots[1], y, sizeof y);
        printf("ok X=%s Y=%s CLICK=%lx DOUBLECLICK=%lx UNSELECT=%lx", x, y, (unsigned long)(ULONG)slots[2],
               (unsigned long)(ULONG)slots[3], (unsigned long)(ULONG)slots[4]);
        FreeArgs(rdargs);
    }
    else
        printf("fail %ld", (long)IoErr());
    FreeDosObject(DOS_RDARGS, rdargs);
}

} // namespace

int main(int argc, char **argv)
{
    (void)argc;
    (void)argv;
    while (fgets(line, sizeof line - 1, stdin))
    {
        const size_t length = strlen(line);
        if (!length || line[length - 1] != '\n')
        {
            printf("a line without its line feed\n");
            return RETURN_FAIL;
        }
        parse(length, RDAF_NOPROMPT);
        printf("\t");
        parse(length, 0);
        printf("\n");
    }
    /* AROS's C library leaves the last line feed unwritten at the exit unless told. */
    fflush(stdout);
    return RETURN_OK;
}
