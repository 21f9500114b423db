/* SPDX-License-Identifier: MIT */
/* How an AmigaOS 4 method with a variadic tail hands it on: the platform's compiler lays the arguments
 * after the fixed ones out as consecutive 32-bit words, which the method reads as a tag list (or as a
 * RawDoFmt stream). Here the words are collected into an array of the same shape. */
#ifndef INTERFACES_LINEARVARARGS_H
#define INTERFACES_LINEARVARARGS_H

#include <utility/tagitem.h>

#include <string.h>
#include <type_traits>

/* Reports an address that does not fit the platform's 32 bits; the machine never hands one out. */
extern "C" void mivora_address_too_wide(const void *address);

namespace linearvarargs
{

template <typename T> inline ULONG word(T value)
{
    if constexpr (std::is_pointer_v<T> || std::is_null_pointer_v<T>)
    {
        const uintptr_t address = (uintptr_t)value;
        if (address > 0xFFFFFFFFu)
            mivora_address_too_wide((const void *)value);
        return (ULONG)address;
    }
    else
        return (ULONG)value;
}

/* `AllocVecTags(22, AVT_Type, MEMF_SHARED, TAG_END)`: the words after the fixed arguments, as pairs. */
template <size_t Words> struct TagList
{
    static_assert(Words % 2 == 1, "a tag list is tag and value pairs closed by TAG_END");
    struct TagItem items[Words / 2 + 1];

    template <typename... Args> explicit TagList(Args... args)
    {
        const ULONG words[] = {word(args)...};
        for (size_t i = 0; i + 1 < Words; i += 2)
        {
            items[i / 2].ti_Tag = words[i];
            items[i / 2].ti_Data = words[i + 1];
        }
        items[Words / 2].ti_Tag = words[Words - 1];
        items[Words / 2].ti_Data = 0;
    }
};

/* `Printf(format, ...)`: the arguments as a RawDoFmt stream, integers as LONG (%ld). On a 64-bit host an
 * address (%s) keeps the host's width in the stream, since a program's own strings lie where the host
 * put them. */
template <size_t Count> struct FormatStream
{
    unsigned char bytes[Count * sizeof(void *) + 1];
    size_t used = 0;

    template <typename T> void put(T value)
    {
        if constexpr (std::is_pointer_v<T> || std::is_null_pointer_v<T>)
        {
            const void *address = value;
            memcpy(bytes + used, &address, sizeof address);
            used += sizeof address;
        }
        else
        {
            const LONG number = (LONG)value;
            memcpy(bytes + used, &number, sizeof number);
            used += sizeof number;
        }
    }

    template <typename... Args> explicit FormatStream(Args... args)
    {
        bytes[0] = 0;
        (put(args), ...);
    }
};

} // namespace linearvarargs

#endif
