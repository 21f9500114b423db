/* SPDX-License-Identifier: MIT */
/* exec's formatter, RawDoFmt, as Printf and VPrintf use it: `%[-][0][width][.limit][l]type` with d, u,
 * x, s, c and b; without `l`, d, u, x and c take a 16-bit value from the argument stream, with `l` a
 * 32-bit one; %s takes an address; hex digits upper case; %% prints %; an unknown type prints itself. */
#ifndef MIVORA_HOSTED_RAW_DO_FMT_H
#define MIVORA_HOSTED_RAW_DO_FMT_H

#include <exec/types.h>

#include <string>

namespace hosted
{

/* Where the formatted text goes, a piece at a time: one call's output may be far larger than the memory
 * the host would give it whole. */
class FormatOutput
{
  public:
    virtual ~FormatOutput() = default;
    virtual void put(const char *text, size_t length) = 0;
};

/* The text into `out`; the number of bytes. */
size_t rawDoFmt(CONST_STRPTR format, const void *arguments, FormatOutput &out);
/* The same, as one string. */
std::string rawDoFmt(CONST_STRPTR format, const void *arguments);

} // namespace hosted

#endif
