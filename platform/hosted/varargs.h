/* How the bindings turn a variadic platform call into what the platform passes: a tag list (tag and
 * value pairs closed by TAG_END) or a packed RawDoFmt argument stream. */
#ifndef MIVORA_HOSTED_VARARGS_H
#define MIVORA_HOSTED_VARARGS_H

#include "records.h"

#include <string.h>
#include <type_traits>

namespace hosted
{

template <typename T> inline IPTR tagValue(T value)
{
    if constexpr (std::is_pointer_v<T> || std::is_null_pointer_v<T>)
        return (IPTR)value;
    else
        return (IPTR)(SIPTR)value;
}

/* `AllocVecTags(22, AVT_Type, MEMF_SHARED, TAG_END)`: the words after the fixed arguments, as pairs. */
template <size_t Words> struct TagListBuilder
{
    static_assert(Words % 2 == 1, "a tag list is tag and value pairs closed by TAG_END");
    struct TagItem items[Words / 2 + 1];

    template <typename... Args> explicit TagListBuilder(Args... args)
    {
        const IPTR words[] = {tagValue(args)...};
        for (size_t i = 0; i + 1 < Words; i += 2)
        {
            items[i / 2].ti_Tag = (Tag)words[i];
            items[i / 2].ti_Data = words[i + 1];
        }
        items[Words / 2].ti_Tag = (Tag)words[Words - 1];
        items[Words / 2].ti_Data = 0;
    }
};

/* A RawDoFmt argument stream: integers as LONG (use %ld), addresses as addresses. */
template <size_t Count> struct FormatArguments
{
    unsigned char bytes[Count * sizeof(IPTR) + 1];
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

    template <typename... Args> explicit FormatArguments(Args... args)
    {
        bytes[0] = 0;
        (put(args), ...);
    }
};

} // namespace hosted

#endif
