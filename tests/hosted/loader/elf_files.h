/* SPDX-License-Identifier: MIT */
/* Program files made here, field by field, for the loader's suites: an AmigaOS 4 executable (ELF type
 * EXEC) and a MorphOS object (type REL), each small enough to know every byte of. */
#ifndef MIVORA_TESTS_ELF_FILES_H
#define MIVORA_TESTS_ELF_FILES_H

#include "loader/elf_format.h"

#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

namespace elf_files
{

using namespace hosted::elf;

constexpr uint32_t textAddress = 0x01000000, dataAddress = 0x01010000;

struct Section
{
    std::string name;
    uint32_t type = 1, flags = 0, address = 0, link = 0, info = 0, entrySize = 0;
    std::vector<unsigned char> bytes;
    uint32_t size = 0;       /* a NOBITS section's; the bytes' otherwise */
    uint32_t nameOffset = 0; /* set by the build */
    uint32_t offset = 0;     /* set by the build, unless fixed below */
    bool fixedOffset = false;
};

struct Symbol
{
    std::string name;
    uint32_t value;
    uint8_t info;
    uint16_t section;
};

struct Relocation
{
    uint32_t where, symbol, type;
    int32_t addend;
};

inline void put32(std::vector<unsigned char> &b, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        b.push_back((unsigned char)(v >> shift));
}
inline void put16(std::vector<unsigned char> &b, uint16_t v)
{
    b.push_back((unsigned char)(v >> 8));
    b.push_back((unsigned char)v);
}

/* A program file, as the platform's linker lays one out: the header, each section's bytes in turn, the
 * section headers last. */
struct File
{
    uint16_t type = ET_EXEC_;
    uint32_t entry = textAddress;
    unsigned char elfClass = 1, byteOrder = 2;
    uint16_t machine = 20, headerSize = 40;
    std::vector<Section> sections;
    std::vector<Symbol> symbols;
    std::vector<Relocation> relocations;
    int symtab = 0, strtab = 0, shstrtab = 0, rela = 0, text = 0, data = 0, bss = 0;

    std::vector<unsigned char> build()
    {
        /* The string tables and the tables of symbols and relocations, from their lists. */
        std::vector<unsigned char> &names = sections[(size_t)shstrtab].bytes;
        names.assign(1, 0);
        for (Section &s : sections)
            if (!s.name.empty())
            {
                s.nameOffset = (uint32_t)names.size();
                names.insert(names.end(), s.name.begin(), s.name.end());
                names.push_back(0);
            }
        if (symtab)
        {
            std::vector<unsigned char> &strings = sections[(size_t)strtab].bytes;
            std::vector<unsigned char> &table = sections[(size_t)symtab].bytes;
            strings.assign(1, 0);
            table.clear();
            for (const Symbol &symbol : symbols)
            {
                uint32_t at = 0;
                if (!symbol.name.empty())
                {
                    at = (uint32_t)strings.size();
                    strings.insert(strings.end(), symbol.name.begin(), symbol.name.end());
                    strings.push_back(0);
                }
                put32(table, at);
                put32(table, symbol.value);
                put32(table, 0);
                table.push_back(symbol.info);
                table.push_back(0);
                put16(table, symbol.section);
            }
        }
        if (rela)
        {
            std::vector<unsigned char> &table = sections[(size_t)rela].bytes;
            table.clear();
            for (const Relocation &r : relocations)
            {
                put32(table, r.where);
                put32(table, r.symbol << 8 | r.type);
                put32(table, (uint32_t)r.addend);
            }
        }
        std::vector<unsigned char> out(52, 0);
        for (Section &s : sections)
        {
            if (s.type == SHT_NOBITS_ || s.type == 0)
            {
                if (!s.fixedOffset)
                    s.offset = (uint32_t)out.size();
                continue;
            }
            while (out.size() % 4)
                out.push_back(0);
            if (!s.fixedOffset)
                s.offset = (uint32_t)out.size();
            out.insert(out.end(), s.bytes.begin(), s.bytes.end());
        }
        while (out.size() % 4)
            out.push_back(0);
        const uint32_t headersAt = (uint32_t)out.size();
        for (const Section &s : sections)
        {
            put32(out, s.nameOffset);
            put32(out, s.type);
            put32(out, s.flags);
            put32(out, s.address);
            put32(out, s.offset);
            put32(out, s.type == SHT_NOBITS_ || s.type == 0 ? s.size : (uint32_t)s.bytes.size());
            put32(out, s.link);
            put32(out, s.info);
            put32(out, 4);
            put32(out, s.entrySize);
        }
        const unsigned char ident[16] = {0x7F, 'E', 'L', 'F', elfClass, byteOrder, 1};
        memcpy(out.data(), ident, 16);
        unsigned char *h = out.data();
        hosted::elf::put16(h + 16, type);
        hosted::elf::put16(h + 18, machine);
        hosted::elf::put32(h + 20, 1);
        hosted::elf::put32(h + 24, entry);
        hosted::elf::put32(h + 32, headersAt);
        hosted::elf::put16(h + 40, 52);
        hosted::elf::put16(h + 46, headerSize);
        hosted::elf::put16(h + 48, (uint16_t)sections.size());
        hosted::elf::put16(h + 50, (uint16_t)shstrtab);
        return out;
    }
};

inline int addSection(File &f, Section s)
{
    f.sections.push_back(s);
    return (int)f.sections.size() - 1;
}

/* A section the program loads, added after the others: its name, flags, address and bytes. */
inline int addLoaded(File &f, const char *name, uint32_t flags, uint32_t address,
                     const std::vector<unsigned char> &bytes = {})
{
    Section s;
    s.name = name;
    s.flags = SHF_ALLOC_ | flags;
    s.address = address;
    s.bytes = bytes;
    return addSection(f, s);
}

/* The instructions the relocations patch: their other bits must be kept. */
inline std::vector<unsigned char> code()
{
    std::vector<unsigned char> b;
    put32(b, 0);          /* 0: ADDR32 */
    put32(b, 0x3D200000); /* 4: lis r9, HA */
    put32(b, 0x39290000); /* 8: addi r9, r9, LO */
    put32(b, 0x48000001); /* 12: bl (REL24) */
    put32(b, 0x4E800020); /* 16: main: blr */
    put32(b, 0);          /* 20: ADDR32 to an absolute symbol */
    put32(b, 0);          /* 24: ADDR32 to .bss, by its section's symbol */
    put32(b, 0x4E800020); /* 28 */
    return b;
}

/* An executable as the AmigaOS 4 linker makes one, or (REL) an object as MorphOS's: code, data, a
 * .bss, one relocation of each kind, and a symbol of each kind they name. */
inline File sample(uint16_t type = ET_EXEC_)
{
    const bool exec = type == ET_EXEC_;
    File f;
    f.type = type;
    f.entry = exec ? textAddress : 0;
    f.sections.push_back(Section{});
    f.sections[0].type = 0;
    Section text;
    text.name = ".text";
    text.flags = SHF_ALLOC_ | SHF_EXECINSTR_;
    text.address = exec ? textAddress : 0;
    text.bytes = code();
    f.text = addSection(f, text);
    Section rela;
    rela.name = ".rela.text";
    rela.type = SHT_RELA_;
    rela.entrySize = 12;
    rela.info = (uint32_t)f.text;
    f.rela = addSection(f, rela);
    Section data;
    data.name = ".data";
    data.flags = SHF_ALLOC_ | SHF_WRITE_;
    data.address = exec ? dataAddress : 0;
    data.bytes.assign(16, 0xDA);
    f.data = addSection(f, data);
    Section bss;
    bss.name = ".bss";
    bss.type = SHT_NOBITS_;
    bss.flags = SHF_ALLOC_ | SHF_WRITE_;
    bss.address = exec ? dataAddress + 16 : 0;
    bss.size = 32;
    f.bss = addSection(f, bss);
    Section symtab;
    symtab.name = ".symtab";
    symtab.type = SHT_SYMTAB_;
    symtab.entrySize = 16;
    f.symtab = addSection(f, symtab);
    Section strtab;
    strtab.name = ".strtab";
    strtab.type = SHT_STRTAB_;
    f.strtab = addSection(f, strtab);
    Section shstrtab;
    shstrtab.name = ".shstrtab";
    shstrtab.type = SHT_STRTAB_;
    f.shstrtab = addSection(f, shstrtab);
    f.sections[(size_t)f.rela].link = (uint32_t)f.symtab;
    f.sections[(size_t)f.symtab].link = (uint32_t)f.strtab;
    const uint32_t textAt = exec ? textAddress : 0, dataAt = exec ? dataAddress : 0;
    f.symbols = {{"", 0, 0, 0},
                 {"data", dataAt + 4, 0x11, (uint16_t)f.data},
                 {"main", textAt + 16, 0x12, (uint16_t)f.text},
                 {"absolute", 0x12345678, 0x10, SHN_ABS_},
                 {"", exec ? dataAddress + 16 : 0, 0x03, (uint16_t)f.bss},
                 {"undefined", 0, 0x10, SHN_UNDEF_}};
    f.relocations = {{textAt + 0, 1, R_PPC_ADDR32_, 8},          {textAt + 6, 1, R_PPC_ADDR16_HA_, 0x8000},
                     {textAt + 10, 1, R_PPC_ADDR16_LO_, 0x8000}, {textAt + 12, 2, R_PPC_REL24_, 0},
                     {textAt + 20, 3, R_PPC_ADDR32_, 1},         {textAt + 24, 4, R_PPC_ADDR32_, 0}};
    return f;
}

} // namespace elf_files

#endif
