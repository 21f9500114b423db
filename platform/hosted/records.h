/* The records, types and constants that AmigaOS 4 and MorphOS share, laid out as the platform lays
 * them out: 2-byte packing, LONG and ULONG 32 bits, WORD 16 bits. On a 32-bit target every record has
 * the platform's own size; on a 64-bit host the pointers (and the values that hold addresses) widen,
 * as they do on the platform's own 64-bit ports. */
#ifndef MIVORA_HOSTED_RECORDS_H
#define MIVORA_HOSTED_RECORDS_H

#include <stdint.h>
#include <stddef.h>

typedef void *APTR;
typedef const void *CONST_APTR;
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef int16_t WORD;
typedef uint16_t UWORD;
typedef int8_t BYTE;
typedef uint8_t UBYTE;
typedef int16_t BOOL;
typedef char *STRPTR;
typedef const char *CONST_STRPTR;
/* An integer wide enough for an address: 32 bits on the platform, pointer-sized on a 64-bit host. */
typedef uintptr_t IPTR;
typedef intptr_t SIPTR;
/* A BCPL pointer (a lock, a file handle); held in a 32-bit value on the platform. */
typedef IPTR BPTR;
typedef ULONG Tag;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif
#ifndef NULL
#define NULL 0
#endif

#pragma pack(push, 2)

struct Node
{
    struct Node *ln_Succ;
    struct Node *ln_Pred;
    UBYTE ln_Type;
    BYTE ln_Pri;
    char *ln_Name;
};

struct MinNode
{
    struct MinNode *mln_Succ;
    struct MinNode *mln_Pred;
};

struct List
{
    struct Node *lh_Head;
    struct Node *lh_Tail;
    struct Node *lh_TailPred;
    UBYTE lh_Type;
    UBYTE l_pad;
};

struct MinList
{
    struct MinNode *mlh_Head;
    struct MinNode *mlh_Tail;
    struct MinNode *mlh_TailPred;
};

struct Library
{
    struct Node lib_Node;
    UBYTE lib_Flags;
    UBYTE lib_pad;
    UWORD lib_NegSize;
    UWORD lib_PosSize;
    UWORD lib_Version;
    UWORD lib_Revision;
    APTR lib_IdString;
    ULONG lib_Sum;
    UWORD lib_OpenCnt;
};

struct Device
{
    struct Library dd_Library;
};

struct Unit
{
    struct MsgPort *unit_MsgPort_unused;
    UBYTE unit_flags;
    UBYTE unit_pad;
    UWORD unit_OpenCnt;
};

struct MsgPort
{
    struct Node mp_Node;
    UBYTE mp_Flags;
    UBYTE mp_SigBit;
    APTR mp_SigTask;
    struct List mp_MsgList;
};

struct Message
{
    struct Node mn_Node;
    struct MsgPort *mn_ReplyPort;
    UWORD mn_Length;
};

struct IORequest
{
    struct Message io_Message;
    struct Device *io_Device;
    struct Unit *io_Unit;
    UWORD io_Command;
    UBYTE io_Flags;
    BYTE io_Error;
};

struct IOStdReq
{
    struct Message io_Message;
    struct Device *io_Device;
    struct Unit *io_Unit;
    UWORD io_Command;
    UBYTE io_Flags;
    BYTE io_Error;
    ULONG io_Actual;
    ULONG io_Length;
    APTR io_Data;
    ULONG io_Offset;
};

struct TimeVal
{
    ULONG Seconds;
    ULONG Microseconds;
};

struct InputEvent
{
    struct InputEvent *ie_NextEvent;
    UBYTE ie_Class;
    UBYTE ie_SubClass;
    UWORD ie_Code;
    UWORD ie_Qualifier;
    union
    {
        struct
        {
            WORD ie_x;
            WORD ie_y;
        } ie_xy;
        APTR ie_addr;
        struct
        {
            UBYTE ie_prev1DownCode;
            UBYTE ie_prev1DownQual;
            UBYTE ie_prev2DownCode;
            UBYTE ie_prev2DownQual;
        } ie_dead;
    } ie_position;
    struct TimeVal ie_TimeStamp;
};

struct IEPointerPixel
{
    struct Screen *iepp_Screen;
    struct
    {
        WORD X;
        WORD Y;
    } iepp_Position;
};

/* Only the leading fields of the platform's screen record; the machine never hands out an array of them. */
struct Screen
{
    struct Screen *NextScreen;
    struct Window *FirstWindow;
    WORD LeftEdge;
    WORD TopEdge;
    WORD Width;
    WORD Height;
    WORD MouseY;
    WORD MouseX;
    UWORD Flags;
    UBYTE *Title;
    UBYTE *DefaultTitle;
};

struct Hook;
typedef ULONG (*HOOKFUNC)(struct Hook *hook, APTR object, APTR message);

struct Hook
{
    struct MinNode h_MinNode;
    HOOKFUNC h_Entry;
    HOOKFUNC h_SubEntry;
    APTR h_Data;
};

struct TagItem
{
    Tag ti_Tag;
    IPTR ti_Data;
};

struct IconSelectMsg
{
    ULONG ism_Length;
    BPTR ism_Drawer;
    STRPTR ism_Name;
    UWORD ism_Type;
    BOOL ism_Selected;
    struct TagItem *ism_Tags;
    struct Window *ism_DrawerWindow;
    struct Window *ism_ParentWindow;
    WORD ism_Left;
    WORD ism_Top;
    WORD ism_Width;
    WORD ism_Height;
};

/* The parser's source buffer, and the parser object itself. */
struct CSource
{
    STRPTR CS_Buffer;
    LONG CS_Length;
    LONG CS_CurChr;
};

struct RDArgs
{
    struct CSource RDA_Source;
    IPTR RDA_DAList;
    STRPTR RDA_Buffer;
    LONG RDA_BufSiz;
    STRPTR RDA_ExtHelp;
    LONG RDA_Flags;
};

#pragma pack(pop)

/* On the platform's 32-bit CPUs these records have exactly these sizes; code that asks for sizeof
 * gets the right size everywhere, and a wrong packing fails the build there. */
#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(struct Node) == 14, "Node is 14 bytes on the platform");
static_assert(sizeof(struct List) == 14, "List is 14 bytes on the platform");
static_assert(sizeof(struct Message) == 20, "Message is 20 bytes on the platform");
static_assert(sizeof(struct IORequest) == 32, "IORequest is 32 bytes on the platform");
static_assert(sizeof(struct IOStdReq) == 48, "IOStdReq is 48 bytes on the platform");
static_assert(sizeof(struct InputEvent) == 22, "InputEvent is 22 bytes on the platform");
static_assert(sizeof(struct IEPointerPixel) == 8, "IEPointerPixel is 8 bytes on the platform");
static_assert(sizeof(struct IconSelectMsg) == 36, "IconSelectMsg is 36 bytes on the platform");
static_assert(sizeof(struct Hook) == 20, "Hook is 20 bytes on the platform");
static_assert(offsetof(struct InputEvent, ie_Code) == 6 && offsetof(struct InputEvent, ie_position) == 10 &&
                  offsetof(struct InputEvent, ie_TimeStamp) == 14,
              "InputEvent's fields lie where the platform puts them");
static_assert(offsetof(struct IOStdReq, io_Command) == 28 && offsetof(struct IOStdReq, io_Length) == 36 &&
                  offsetof(struct IOStdReq, io_Data) == 40,
              "IOStdReq's fields lie where the platform puts them");
static_assert(offsetof(struct IEPointerPixel, iepp_Position) == 4,
              "IEPointerPixel's position follows the screen");
#endif

/* Tag lists */
#define TAG_END 0
#define TAG_DONE 0
#define TAG_USER 0x80000000u

/* Memory attributes */
#define MEMF_ANY 0
#define MEMF_PUBLIC 1
#define MEMF_CLEAR 0x10000
#define MEMF_PRIVATE 0x800
#define MEMF_SHARED 0x1000

/* Input events */
#define IECLASS_NULL 0x00
#define IECLASS_RAWKEY 0x01
#define IECLASS_RAWMOUSE 0x02
#define IECLASS_POINTERPOS 0x04
#define IECLASS_NEWPOINTERPOS 0x13
#define IESUBCLASS_COMPATIBLE 0x00
#define IESUBCLASS_PIXEL 0x01
#define IECODE_UP_PREFIX 0x80
#define IECODE_LBUTTON 0x68
#define IECODE_RBUTTON 0x69
#define IECODE_MBUTTON 0x6A
#define IECODE_NOBUTTON 0xFF
#define IEQUALIFIER_MIDBUTTON 0x1000
#define IEQUALIFIER_RBUTTON 0x2000
#define IEQUALIFIER_LEFTBUTTON 0x4000
#define IEQUALIFIER_RELATIVEMOUSE 0x8000

/* Device commands and I/O errors */
#define CMD_INVALID 0
#define CMD_RESET 1
#define CMD_READ 2
#define CMD_WRITE 3
#define CMD_NONSTD 9
#define IND_WRITEEVENT (CMD_NONSTD + 2)
#define IND_ADDEVENT (CMD_NONSTD + 15)
#define IOF_QUICK 1
#define IOERR_OPENFAIL (-1)
#define IOERR_ABORTED (-2)
#define IOERR_NOCMD (-3)
#define IOERR_BADLENGTH (-4)
#define IOERR_BADADDRESS (-5)

/* DOS */
#define DOS_FILEHANDLE 0
#define DOS_RDARGS 5
#define DOSTRUE (-1)
#define DOSFALSE 0
#define RETURN_OK 0
#define RETURN_WARN 5
#define RETURN_ERROR 10
#define RETURN_FAIL 20
#define ERROR_NO_FREE_STORE 103
#define ERROR_BAD_TEMPLATE 114
#define ERROR_BAD_NUMBER 115
#define ERROR_REQUIRED_ARG_MISSING 116
#define ERROR_KEY_NEEDS_ARG 117
#define ERROR_TOO_MANY_ARGS 118
#define ERROR_LINE_TOO_LONG 120
#define ERROR_OBJECT_IN_USE 202
#define ERROR_OBJECT_NOT_FOUND 205

/* Workbench. The platform documents these tags by value; the names are ours. */
#define WBCTRLA_GetSelectedIconList 0x8000A024u
#define WBCTRLA_FreeSelectedIconList 0x8000A025u
#define WBCTRLA_ListFilelessIcons 0x8000A06Bu
#define ICONSELECTA_FullPathNames 0x8000A06Au
#define ISMACTION_Unselect 0
#define ISMACTION_Select 1
#define ISMACTION_Ignore 2
#define ISMACTION_Stop 3
#define WBDISK 1
#define WBDRAWER 2
#define WBTOOL 3
#define WBPROJECT 4

#endif
