/* SPDX-License-Identifier: MIT */
/* A record's size and a field's offset in our headers, held at compile time to a platform layout's
 * number (RECORD and FIELD lines of a .def). A difference stops the compile naming the record or field
 * and both numbers, ours first: "In instantiation of 'LayoutAgrees<28, 26>'" reads "our headers put it at
 * 28, the layout says 26". */
#ifndef MIVORA_HOSTED_LAYOUT_CHECK_H
#define MIVORA_HOSTED_LAYOUT_CHECK_H

#include <stddef.h>

namespace hosted
{

/* Instantiated with the two numbers, which the compiler's message then shows. */
template <size_t ours, size_t layout> struct LayoutAgrees
{
    static_assert(ours == layout, "our headers (the first number) and the layout (the second) differ");
    static constexpr bool value = ours == layout;
};

} // namespace hosted

#define MIVORA_LAYOUT_RECORD(record, bytes)                                                                  \
    static_assert(hosted::LayoutAgrees<sizeof(struct record), bytes>::value,                                 \
                  "struct " #record                                                                          \
                  ": our headers' size (first number) differs from the layout's (second)");
#define MIVORA_LAYOUT_FIELD(record, field, offset)                                                           \
    static_assert(hosted::LayoutAgrees<offsetof(struct record, field), offset>::value, #record               \
                  "." #field ": our headers' offset (first number) differs from the layout's (second)");

#endif
