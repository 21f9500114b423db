/* SPDX-License-Identifier: MIT */
/* The loader's reading and placing of a program file, on files made here, field by field: an AmigaOS 4
 * executable (ELF type EXEC) and a MorphOS object (type REL), each small enough to know every byte of.
 * Each check of the file is shown at its edge, the last value taken beside the first refused, and a
 * placed file's relocated words are held to what the platform's relocations make of them. (The loaders
 * themselves run on PowerPC only, where tests/executables/ hold them to the real programs.) */
#include "loader/elf_format.h"
#include "loader/elf_image.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

namespace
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

void put32(std::vector<unsigned char> &b, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        b.push_back((unsigned char)(v >> shift));
}
void put16(std::vector<unsigned char> &b, uint16_t v)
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

int addSection(File &f, Section s)
{
    f.sections.push_back(s);
    return (int)f.sections.size() - 1;
}

/* A section the program loads, added after the others: its name, flags, address and bytes. */
int addLoaded(File &f, const char *name, uint32_t flags, uint32_t address,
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
std::vector<unsigned char> code()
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
File sample(uint16_t type = ET_EXEC_)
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

/* The check's line for the file's bytes ("" when it takes them). */
std::string checked(const std::vector<unsigned char> &bytes, uint16_t type, hosted::ElfImage *out = nullptr)
{
    hosted::ElfImage image;
    image.bytes = bytes;
    std::string error;
    const bool taken = hosted::checkElfImage("\"prog\"", type, image, error);
    if (out)
        *out = image;
    if (taken)
        return error.empty() ? "" : "taken, yet said: " + error;
    return error.empty() ? "refused, saying nothing" : error;
}

/* Memory below 4 GiB, as the loaders place a file (its addresses are 32 bits), in whole pages: asked for
 * where the host's addresses are wider, any on a 32-bit host. */
#ifdef MAP_32BIT
constexpr int lowMapping = MAP_32BIT;
#else
constexpr int lowMapping = 0;
#endif

struct LowMemory
{
    explicit LowMemory(size_t size) : size((size + 4095) & ~(size_t)4095)
    {
        void *at = mmap(nullptr, this->size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | lowMapping,
                        -1, 0);
        memory = at == MAP_FAILED ? nullptr : (unsigned char *)at;
    }
    ~LowMemory()
    {
        if (memory)
            munmap(memory, size);
    }
    size_t size;
    unsigned char *memory;
};

/* The host's permissions of the page that holds `address` ("r-xp"), from /proc/self/maps. */
std::string permissionsAt(const void *address)
{
    std::string found = "unmapped";
    char line[256];
    FILE *maps = fopen("/proc/self/maps", "r");
    if (!maps)
        return "no /proc/self/maps";
    while (fgets(line, sizeof line, maps))
    {
        unsigned long from, to;
        char permissions[5];
        if (sscanf(line, "%lx-%lx %4s", &from, &to, permissions) == 3 && (uintptr_t)address >= from &&
            (uintptr_t)address < to)
            found = permissions;
    }
    fclose(maps);
    return found;
}

uint32_t wordAt(const unsigned char *p)
{
    return be32(p);
}

/* A line that the file's bytes are refused with, or "" when taken: one case of the table. */
struct Broken
{
    const char *what;
    uint16_t type;
    std::function<void(File &)> change;
    const char *says; /* "" where the file is taken */
};

/* A case as a test's name shows it (its padding is no part of it). */
void PrintTo(const Broken &broken, std::ostream *out)
{
    *out << broken.what;
}

class Refused : public ::testing::TestWithParam<Broken>
{
};

TEST_P(Refused, EachCheckAtItsEdge)
{
    const Broken &c = GetParam();
    File f = sample(c.type);
    c.change(f);
    /* Asked for the sample's type, whatever the file now says it is. */
    const std::string line = checked(f.build(), c.type);
    if (!*c.says)
    {
        EXPECT_EQ("", line) << c.what;
    }
    else
    {
        EXPECT_NE(std::string::npos, line.find(c.says)) << c.what << ": " << line;
    }
}

Section &named(File &f, int index)
{
    return f.sections[(size_t)index];
}

const Broken broken[] = {
    /* The header. */
    {"another machine", ET_EXEC_, [](File &f) { f.machine = 3; },
     "\"prog\" is for another machine (ELF machine 3), not PowerPC"},
    {"64-bit", ET_EXEC_, [](File &f) { f.elfClass = 2; }, "\"prog\" is not a 32-bit ELF file"},
    {"little-endian", ET_EXEC_, [](File &f) { f.byteOrder = 1; },
     "\"prog\" is little-endian: the platform's programs are big-endian"},
    {"an object where an executable is asked for", ET_EXEC_, [](File &f) { f.type = ET_REL_; },
     "\"prog\" is of ELF type 1, not an executable (ET_EXEC)"},
    {"an executable where an object is asked for", ET_REL_, [](File &f) { f.type = ET_EXEC_; },
     "\"prog\" is of ELF type 2, not a relocatable file (ET_REL)"},
    /* The section headers. */
    {"section headers of another size", ET_EXEC_, [](File &f) { f.headerSize = 39; },
     "its section headers lie outside the file"},
    {"section names in a table that is not one", ET_EXEC_, [](File &f) { f.shstrtab = f.symtab; },
     "its section names lie outside the file"},
    /* Sections in the file, and of a type. */
    {"a loaded section of no type", ET_EXEC_, [](File &f) { named(f, f.data).type = 0; },
     "section 3 is to be loaded but has no type"},
    {"a section of no type, not loaded, its offset anywhere", ET_EXEC_,
     [](File &f)
     {
         named(f, 0).offset = 0x7FFFFFFF;
         named(f, 0).fixedOffset = true;
         named(f, 0).size = 100;
     },
     ""},
    {"a section without bytes, its offset anywhere", ET_EXEC_,
     [](File &f)
     {
         named(f, f.bss).offset = 0x7FFFFFFF;
         named(f, f.bss).fixedOffset = true;
     },
     ""},
    /* The loaded sections. */
    {"code without its bytes", ET_EXEC_, [](File &f) { named(f, f.bss).flags |= SHF_EXECINSTR_; },
     "section .bss is code without its bytes in the file"},
    {"empty code without bytes", ET_EXEC_,
     [](File &f)
     {
         named(f, f.bss).flags |= SHF_EXECINSTR_;
         named(f, f.bss).size = 0;
     },
     ""},
    {"a section larger than the loader takes", ET_EXEC_,
     [](File &f) { named(f, f.bss).size = (16u << 20) + 1; }, "section .bss is larger than the loader takes"},
    {"a section of 16 MiB, as large as one is taken (the span with the others is not)", ET_EXEC_,
     [](File &f) { named(f, f.bss).size = 16u << 20; }, "its sections span more than the loader takes"},
    {"a section past the top of the address space", ET_EXEC_,
     [](File &f) { named(f, f.bss).address = 0xFFFFFFF0; }, "section .bss is larger than the loader takes"},
    {"a section that ends at the top of the address space", ET_EXEC_,
     [](File &f)
     {
         named(f, f.bss).address = 0xFFFFFFDF;
         named(f, f.bss).size = 0x20;
     },
     "its sections span more than the loader takes"},
    {"sections over one another by a byte", ET_EXEC_,
     [](File &f) { named(f, f.bss).address = dataAddress + 15; }, "sections .data and .bss overlap"},
    {"sections end to end", ET_EXEC_, [](File &f) { named(f, f.bss).address = dataAddress + 16; }, ""},
    {"an empty section inside another", ET_EXEC_,
     [](File &f) { addLoaded(f, ".empty", SHF_WRITE_, dataAddress + 8); }, ""},
    {"sections spanning 16 MiB", ET_EXEC_,
     [](File &f) { named(f, f.bss).size = (16u << 20) - (dataAddress + 16 - textAddress); }, ""},
    {"sections spanning a byte more", ET_EXEC_,
     [](File &f) { named(f, f.bss).size = (16u << 20) - (dataAddress + 16 - textAddress) + 1; },
     "its sections span more than the loader takes"},
    {"an object's sections spanning a byte more than 16 MiB", ET_REL_,
     [](File &f) { named(f, f.bss).size = (16u << 20) - 4096 - 16 + 1; },
     "its sections span more than the loader takes"},
    {"an object's sections spanning 16 MiB", ET_REL_,
     [](File &f) { named(f, f.bss).size = (16u << 20) - 4096 - 16; }, ""},
    {"nothing to load", ET_EXEC_,
     [](File &f)
     {
         for (Section &s : f.sections)
             s.flags &= ~SHF_ALLOC_;
     },
     "has no section to load"},
    /* The entry. */
    {"the entry at the code's last instruction", ET_EXEC_, [](File &f) { f.entry = textAddress + 28; }, ""},
    {"the entry just past the code", ET_EXEC_, [](File &f) { f.entry = textAddress + 32; },
     "its entry 0x1000020 lies outside its code"},
    {"the entry just before the code", ET_EXEC_, [](File &f) { f.entry = textAddress - 4; },
     "lies outside its code"},
    {"the entry in data", ET_EXEC_, [](File &f) { f.entry = dataAddress; }, "lies outside its code"},
    {"the entry in a section of code after the others", ET_EXEC_,
     [](File &f)
     {
         addLoaded(f, ".text.more", SHF_EXECINSTR_, dataAddress + 0x1000, code());
         f.entry = dataAddress + 0x1000 + 16;
     },
     ""},
    {"the entry between instructions", ET_EXEC_, [](File &f) { f.entry = textAddress + 2; },
     "its entry 0x1000002 is not on an instruction"},
    {"an object's entry past its code's start", ET_REL_, [](File &f) { f.entry = 4; },
     "its entry 0x4 lies outside its code"},
    /* The symbols. */
    {"a section's symbol naming a section past the last (no relocation uses it)", ET_EXEC_,
     [](File &f) {
         f.symbols.push_back({"", 0, 0x03, (uint16_t)f.sections.size()});
     },
     ""},
    {"a symbol table of 15-byte entries", ET_EXEC_, [](File &f) { named(f, f.symtab).entrySize = 15; },
     "its symbol table .symtab is not one"},
    {"a symbol table whose names are in no string table", ET_EXEC_,
     [](File &f) { named(f, f.symtab).link = (uint32_t)f.text; }, "its symbol table .symtab is not one"},
    {"a symbol table whose names are past the last section", ET_EXEC_,
     [](File &f) { named(f, f.symtab).link = (uint32_t)f.sections.size(); },
     "its symbol table .symtab is not one"},
    {"a second symbol table", ET_EXEC_,
     [](File &f)
     {
         Section again = named(f, f.symtab);
         again.name = ".symtab2";
         f.sections.push_back(again);
     },
     "has more than one symbol table"},
    /* The relocations. */
    {"relocations of 11 bytes", ET_EXEC_, [](File &f) { named(f, f.rela).entrySize = 11; },
     ".rela.text does not hold whole relocations"},
    {"relocating section 0", ET_EXEC_, [](File &f) { named(f, f.rela).info = 0; },
     ".rela.text relocates section 0, which the file does not have"},
    {"relocating a section past the last", ET_EXEC_,
     [](File &f) { named(f, f.rela).info = (uint32_t)f.sections.size(); },
     "relocates section 8, which the file does not have"},
    {"relocations of a section not loaded, and no other", ET_EXEC_,
     [](File &f) { named(f, f.rela).info = (uint32_t)f.strtab; },
     "has no relocations, without which it runs only where it was linked for"},
    {"no relocations", ET_EXEC_, [](File &f) { named(f, f.rela).type = 1; }, "has no relocations"},
    {"relocations naming no symbol table", ET_EXEC_,
     [](File &f) { named(f, f.rela).link = (uint32_t)f.strtab; }, ".rela.text names no symbol table"},
    {"relocations naming a table past the last", ET_EXEC_,
     [](File &f) { named(f, f.rela).link = (uint32_t)f.sections.size(); },
     ".rela.text names no symbol table"},
    {"a relocation of a kind the loader does not know", ET_EXEC_, [](File &f) { f.relocations[0].type = 5; },
     ".rela.text entry 0 is of relocation type 5, which the loader does not know"},
    {"a relocation of -fPIC code", ET_EXEC_, [](File &f) { f.relocations[1].type = 26; },
     ".rela.text entry 1 is of relocation type 26 (R_PPC_REL32), which code built with -fPIC has"},
    {"a call through the PLT", ET_EXEC_, [](File &f) { f.relocations[3].type = 18; },
     "entry 3 is of relocation type 18 (R_PPC_PLTREL24)"},
    {"a relocation naming symbol 0", ET_EXEC_, [](File &f) { f.relocations[0].symbol = 0; },
     ".rela.text entry 0 names symbol 0, which the file does not have"},
    {"a relocation naming a symbol past the last", ET_EXEC_, [](File &f) { f.relocations[0].symbol = 6; },
     ".rela.text entry 0 names symbol 6, which the file does not have"},
    {"a relocation naming the last symbol, undefined", ET_EXEC_, [](File &f) { f.relocations[0].symbol = 5; },
     ".rela.text entry 0 refers to \"undefined\", which is not defined in the file"},
    {"a relocation to a symbol in a section not loaded", ET_EXEC_,
     [](File &f) { f.symbols[1].section = (uint16_t)f.strtab; },
     "refers to \"data\", which is in no section the program loads"},
    {"a relocation to a symbol in a section past the last", ET_EXEC_,
     [](File &f) { f.symbols[1].section = 99; },
     "refers to \"data\", which is in no section the program loads"},
    {"a relocation to a symbol in the section just past the last", ET_EXEC_,
     [](File &f) { f.symbols[1].section = (uint16_t)f.sections.size(); },
     "refers to \"data\", which is in no section the program loads"},
    {"a relocation of the section's last word", ET_EXEC_,
     [](File &f) { f.relocations[4].where = textAddress + 28; }, ""},
    {"a word relocated over the section's end", ET_EXEC_,
     [](File &f) { f.relocations[4].where = textAddress + 29; },
     ".rela.text entry 4 (R_PPC_ADDR32 at 0x100001d) lies outside .text"},
    {"a half relocated over the section's end", ET_EXEC_,
     [](File &f) { f.relocations[2].where = textAddress + 31; },
     "(R_PPC_ADDR16_LO at 0x100001f) lies outside .text"},
    {"a half relocated at the section's end", ET_EXEC_,
     [](File &f) { f.relocations[2].where = textAddress + 30; }, ""},
    {"a relocation before its section", ET_EXEC_, [](File &f) { f.relocations[5].where = textAddress - 4; },
     "entry 5 (R_PPC_ADDR32 at 0xfffffc) lies outside .text"},
    {"an object's relocation past its section", ET_REL_, [](File &f) { f.relocations[3].where = 29; },
     "(R_PPC_REL24 at 0x1d) lies outside .text"},
    {"a relocation over another's last byte", ET_EXEC_,
     [](File &f) { f.relocations[5].where = textAddress + 23; },
     "entry 5 (R_PPC_ADDR32 at 0x1000017) relocates bytes another relocation does"},
    {"a relocation over another's first byte", ET_EXEC_,
     [](File &f) { f.relocations[1].where = textAddress + 3; }, "relocates bytes another relocation does"},
    {"halves side by side", ET_EXEC_, [](File &f) { f.relocations[2].where = textAddress + 4; }, ""},
};

INSTANTIATE_TEST_SUITE_P(ElfImage, Refused, ::testing::ValuesIn(broken),
                         [](const ::testing::TestParamInfo<Broken> &info)
                         {
                             std::string name;
                             for (const char *c = info.param.what; *c; ++c)
                                 name += isalnum((unsigned char)*c) ? *c : '_';
                             return name;
                         });

TEST(ElfImage, TheSamplesAreTakenWhole)
{
    for (uint16_t type : {ET_EXEC_, ET_REL_})
    {
        hosted::ElfImage image;
        File f = sample(type);
        EXPECT_EQ("", checked(f.build(), type, &image));
        ASSERT_EQ(f.sections.size(), image.sections.size());
        EXPECT_EQ(".text", image.sections[1].name);
        EXPECT_EQ(".shstrtab", image.sections.back().name);
        ASSERT_EQ(6u, image.symbols.size());
        EXPECT_EQ("main", image.symbols[2].name);
        /* A section's symbol is named by its section. */
        EXPECT_EQ(".bss", image.symbols[4].name);
        EXPECT_EQ(type, image.type);
    }
}

TEST(ElfImage, TheHeaderAndTheFileAtTheirEdges)
{
    const std::vector<unsigned char> whole = sample().build();
    EXPECT_EQ("\"prog\" is not an ELF file", checked({}, ET_EXEC_));
    EXPECT_EQ("\"prog\" is not an ELF file",
              checked(std::vector<unsigned char>(whole.begin(), whole.begin() + 51), ET_EXEC_));
    /* A header alone: 52 bytes are an ELF file's, whose section headers are then missing. */
    EXPECT_EQ("\"prog\": its section headers lie outside the file",
              checked(std::vector<unsigned char>(whole.begin(), whole.begin() + 52), ET_EXEC_));
    std::vector<unsigned char> magic = whole;
    magic[3] = 'G';
    EXPECT_EQ("\"prog\" is not an ELF file", checked(magic, ET_EXEC_));
    /* The headers end at the file's end (taken); a byte shorter, refused. */
    EXPECT_EQ("", checked(whole, ET_EXEC_));
    EXPECT_EQ("\"prog\": its section headers lie outside the file",
              checked(std::vector<unsigned char>(whole.begin(), whole.end() - 1), ET_EXEC_));
    std::vector<unsigned char> none = whole;
    hosted::elf::put16(none.data() + 48, 0);
    EXPECT_EQ("\"prog\": its section headers lie outside the file", checked(none, ET_EXEC_));
    std::vector<unsigned char> names = whole;
    hosted::elf::put16(names.data() + 50, (uint16_t)sample().sections.size());
    EXPECT_EQ("\"prog\": its section names lie outside the file", checked(names, ET_EXEC_));
}

TEST(ElfImage, SectionsAndNamesInsideTheFile)
{
    File f = sample();
    std::vector<unsigned char> bytes = f.build();
    const uint32_t headers = be32(bytes.data() + 32);
    const size_t dataHeader = headers + 40 * (size_t)f.data;
    /* .data's bytes ending at the file's end, then a byte past it. */
    hosted::elf::put32(bytes.data() + dataHeader + 16, (uint32_t)bytes.size() - 16);
    EXPECT_EQ("", checked(bytes, ET_EXEC_));
    hosted::elf::put32(bytes.data() + dataHeader + 16, (uint32_t)bytes.size() - 15);
    EXPECT_EQ("\"prog\": section 3 lies outside the file (16 bytes at " + std::to_string(bytes.size() - 15) +
                  " of " + std::to_string(bytes.size()) + ")",
              checked(bytes, ET_EXEC_));
    /* No bytes, at the file's very end: inside it. */
    hosted::elf::put32(bytes.data() + dataHeader + 16, (uint32_t)bytes.size());
    hosted::elf::put32(bytes.data() + dataHeader + 20, 0);
    EXPECT_EQ("", checked(bytes, ET_EXEC_));
    /* Its size past what 32 bits hold from its offset. */
    hosted::elf::put32(bytes.data() + dataHeader + 16, 16);
    hosted::elf::put32(bytes.data() + dataHeader + 20, 0xFFFFFFF8);
    EXPECT_NE(std::string::npos, checked(bytes, ET_EXEC_).find("section 3 lies outside the file"));

    /* A section's name: its last byte the table's NUL (taken); the table's last byte not a NUL, or the name
     * past the table (refused). */
    File g = sample();
    std::vector<unsigned char> named = g.build();
    const uint32_t at = be32(named.data() + 32);
    const uint32_t namesSize = (uint32_t)g.sections[(size_t)g.shstrtab].bytes.size();
    hosted::elf::put32(named.data() + at + 40 * 1, namesSize - 1);
    EXPECT_EQ("", checked(named, ET_EXEC_));
    hosted::elf::put32(named.data() + at + 40 * 1, namesSize);
    EXPECT_EQ("\"prog\": section 1 has a name outside the file", checked(named, ET_EXEC_));
    std::vector<unsigned char> unended = g.build();
    unended[g.sections[(size_t)g.shstrtab].offset + namesSize - 1] = 'x';
    /* And the byte after the table not a NUL either: the name is not looked for past the table. */
    ASSERT_LT(g.sections[(size_t)g.shstrtab].offset + namesSize, unended.size());
    unended[g.sections[(size_t)g.shstrtab].offset + namesSize] = 'y';
    hosted::elf::put32(unended.data() + at + 40 * 1, g.sections[(size_t)g.shstrtab].bytes.size() - 10);
    EXPECT_EQ("\"prog\": section 1 has a name outside the file", checked(unended, ET_EXEC_));
    /* A symbol's name the same way. */
    File s = sample();
    std::vector<unsigned char> symbols = s.build();
    const uint32_t stringsSize = (uint32_t)s.sections[(size_t)s.strtab].bytes.size();
    hosted::elf::put32(symbols.data() + s.sections[(size_t)s.symtab].offset + 16, stringsSize);
    EXPECT_EQ("\"prog\": symbol 1 has a name outside the file", checked(symbols, ET_EXEC_));
    hosted::elf::put32(symbols.data() + s.sections[(size_t)s.symtab].offset + 16, stringsSize - 1);
    EXPECT_EQ("", checked(symbols, ET_EXEC_));
    /* The table cut inside its last entry. */
    const uint32_t symtabHeader = be32(symbols.data() + 32) + 40 * (uint32_t)s.symtab;
    hosted::elf::put32(symbols.data() + symtabHeader + 20, 16 * 6 - 1);
    EXPECT_EQ("\"prog\": its symbol table .symtab is not one", checked(symbols, ET_EXEC_));
}

/* An object's sections, laid out as MorphOS's loader lays them: code first; the first writable section
 * on a page of its own; each other at 16 bytes; .sbss right after .sdata where the file puts it there. */
TEST(ElfImage, AnObjectsSectionsAreLaidOutOneAfterAnother)
{
    File f = sample(ET_REL_);
    Section rodata;
    rodata.name = ".rodata";
    rodata.flags = SHF_ALLOC_;
    rodata.bytes.assign(8, 0x70);
    const int rodataIndex = addSection(f, rodata);
    Section sdata;
    sdata.name = ".sdata";
    sdata.flags = SHF_ALLOC_ | SHF_WRITE_;
    sdata.bytes.assign(8, 0x5D);
    const int sdataIndex = addSection(f, sdata);
    Section sbss;
    sbss.name = ".sbss";
    sbss.type = SHT_NOBITS_;
    sbss.flags = SHF_ALLOC_ | SHF_WRITE_;
    sbss.address = 8; /* where the file says: right after .sdata's 8 bytes */
    sbss.size = 12;
    const int sbssIndex = addSection(f, sbss);
    Section apart = sbss;
    apart.name = ".sbss2";
    apart.address = 4; /* not after the section before it */
    const int apartIndex = addSection(f, apart);
    hosted::ElfImage image;
    ASSERT_EQ("", checked(f.build(), ET_REL_, &image));
    EXPECT_EQ(0u, image.place[(size_t)f.text]);
    EXPECT_EQ(4096u, image.place[(size_t)f.data]);
    EXPECT_EQ(4096u + 16, image.place[(size_t)f.bss]);
    EXPECT_EQ(4096u + 48, image.place[(size_t)rodataIndex]);
    EXPECT_EQ(4096u + 64, image.place[(size_t)sdataIndex]);
    EXPECT_EQ(4096u + 72, image.place[(size_t)sbssIndex]);
    EXPECT_EQ(4096u + 96, image.place[(size_t)apartIndex]);
    EXPECT_EQ(4096u + 108, image.span);
    EXPECT_EQ(1u, image.entrySection);
}

TEST(ElfImage, AnExecutablesSectionsLieAsLinked)
{
    hosted::ElfImage image;
    ASSERT_EQ("", checked(sample().build(), ET_EXEC_, &image));
    EXPECT_EQ(textAddress, image.lowest);
    EXPECT_EQ(dataAddress + 48 - textAddress, image.span);
    EXPECT_EQ(0u, image.place[1]);
    EXPECT_EQ(dataAddress - textAddress, image.place[3]);
    EXPECT_EQ(dataAddress + 16 - textAddress, image.place[4]);
}

/* Placed: each kind of relocation makes the word the platform's would, the instruction's other bits
 * kept; the code's pages read-only, the data's writable; symbols found where they were placed. */
TEST(ElfImage, APlacedFileIsRelocatedAsThePlatformRelocatesIt)
{
    for (uint16_t type : {ET_EXEC_, ET_REL_})
    {
        hosted::ElfImage image;
        File f = sample(type);
        ASSERT_EQ("", checked(f.build(), type, &image));
        LowMemory low(image.span);
        ASSERT_NE(nullptr, low.memory);
        std::string error;
        ASSERT_TRUE(hosted::placeElfImage(image, low.memory, error)) << error;
        const uint32_t base = (uint32_t)(uintptr_t)low.memory;
        const unsigned char *text = low.memory + image.place[1];
        const uint32_t data = base + image.place[(size_t)f.data], bss = base + image.place[(size_t)f.bss];
        EXPECT_EQ(data + 4 + 8, wordAt(text));
        const uint32_t paired = data + 4 + 0x8000;
        EXPECT_EQ(0x3D200000u | ((paired + 0x8000) >> 16), wordAt(text + 4)) << "the high half, its carry";
        EXPECT_EQ(0x39290000u | (paired & 0xFFFF), wordAt(text + 8));
        EXPECT_EQ(0x48000001u | 4, wordAt(text + 12)) << "the branch, four bytes on, its link bit kept";
        EXPECT_EQ(0x12345679u, wordAt(text + 20)) << "an absolute symbol is not moved";
        EXPECT_EQ(bss, wordAt(text + 24)) << "a section's symbol";
        EXPECT_EQ(0xDAu, low.memory[image.place[(size_t)f.data] + 15]) << "the data's bytes copied";
        EXPECT_EQ(0u, low.memory[image.place[(size_t)f.bss]]) << "the bss's left zero";
        /* The data stays writable. */
        low.memory[image.place[(size_t)f.data]] = 1;
        uint32_t address = 0;
        ASSERT_TRUE(hosted::symbolAddress(image, "main", address));
        EXPECT_EQ(base + image.place[1] + 16, address);
        ASSERT_TRUE(hosted::symbolAddress(image, "absolute", address));
        EXPECT_EQ(0x12345678u, address);
        EXPECT_FALSE(hosted::symbolAddress(image, "undefined", address));
        EXPECT_FALSE(hosted::symbolAddress(image, "nothing", address));
        if (type == ET_EXEC_)
        {
            EXPECT_EQ(base + 16, hosted::placedAddress(image, textAddress + 16));
        }
        /* The code's page is read-only and executable, by the host's own account. */
        EXPECT_EQ("r-xp", permissionsAt(text));
    }
}

/* Code of several pages: each of its pages read-only and executable, the last one too; the data's page
 * still writable. The object's image ends on a page's edge (its .bss fills the data's page). */
TEST(ElfImage, EveryPageOfThePlacedCodeIsReadOnly)
{
    for (uint16_t type : {ET_EXEC_, ET_REL_})
    {
        SCOPED_TRACE(type);
        hosted::ElfImage image;
        File f = sample(type);
        f.sections[(size_t)f.text].bytes.resize(3 * 4096 + 64, 0);
        if (type == ET_REL_)
            named(f, f.bss).size = 4096 - 16;
        ASSERT_EQ("", checked(f.build(), type, &image));
        if (type == ET_REL_)
        {
            ASSERT_EQ(0u, image.span % 4096) << image.span;
        }
        LowMemory low(image.span);
        ASSERT_NE(nullptr, low.memory);
        std::string error;
        ASSERT_TRUE(hosted::placeElfImage(image, low.memory, error)) << error;
        const size_t text = image.place[(size_t)f.text], size = image.sections[(size_t)f.text].size;
        for (size_t at = text; at < text + size; at += 4096)
            EXPECT_EQ("r-xp", permissionsAt(low.memory + at)) << "the code's byte " << at - text;
        EXPECT_EQ("r-xp", permissionsAt(low.memory + text + size - 1)) << "its last byte";
        EXPECT_EQ("rw-p", permissionsAt(low.memory + image.place[(size_t)f.data]));
    }
}

/* An executable whose code lies above its data: the code is placed past the data, and its relocations,
 * its branch and its symbols are worked out from where the code is placed, not from the image's start.
 * The data fills its page to the end and an empty writable section lies among the code: the code's page
 * is still made read-only. */
TEST(ElfImage, CodeAboveTheDataIsRelocatedFromWhereItIsPlaced)
{
    hosted::ElfImage image;
    File f = sample(ET_EXEC_);
    const uint32_t codeAt = dataAddress + 0x1000, moved = codeAt - textAddress;
    named(f, f.text).address = codeAt;
    f.entry = codeAt;
    for (Relocation &r : f.relocations)
        r.where += moved;
    f.symbols[2].value += moved; /* main */
    named(f, f.data).bytes.assign(0x1000, 0xDA);
    named(f, f.bss).address = codeAt + 0x1000;
    f.symbols[4].value = codeAt + 0x1000; /* .bss, by its section's symbol */
    addLoaded(f, ".empty", SHF_WRITE_, codeAt + 0x100);
    ASSERT_EQ("", checked(f.build(), ET_EXEC_, &image));
    LowMemory low(image.span);
    ASSERT_NE(nullptr, low.memory);
    std::string error;
    ASSERT_TRUE(hosted::placeElfImage(image, low.memory, error)) << error;
    ASSERT_EQ(0x1000u, image.place[(size_t)f.text]) << "the code placed past the data";
    const unsigned char *text = low.memory + image.place[(size_t)f.text];
    EXPECT_EQ(0x48000001u | 4, wordAt(text + 12)) << "the branch, four bytes on";
    const uint32_t base = (uint32_t)(uintptr_t)low.memory;
    uint32_t address = 0;
    ASSERT_TRUE(hosted::symbolAddress(image, "main", address));
    EXPECT_EQ(base + 0x1000 + 16, address);
    EXPECT_EQ("r-xp", permissionsAt(text)) << "the code's page";
    EXPECT_EQ("rw-p", permissionsAt(low.memory + image.place[(size_t)f.data] + 0xFFF)) << "the data's last";
    EXPECT_EQ("rw-p", permissionsAt(low.memory + image.place[(size_t)f.bss]));
}

/* A branch reaches 32 MiB either way: the last word taken on each side, one word more refused where it
 * is placed; a distance that is no whole instruction is refused too. */
TEST(ElfImage, ABranchReachesThirtyTwoMebibytesEitherWay)
{
    struct Reach
    {
        int32_t distance;
        bool taken;
    } reaches[] = {
        {0x1FFFFFC, true}, {0x2000000, false}, {-0x2000000, true}, {-0x2000004, false}, {6, false}};
    for (const Reach &reach : reaches)
    {
        File f = sample();
        /* The branch at .text+12 to main (at +16), its addend making up the rest. */
        f.relocations[3].addend = reach.distance - 4;
        hosted::ElfImage image;
        ASSERT_EQ("", checked(f.build(), ET_EXEC_, &image));
        LowMemory low(image.span);
        ASSERT_NE(nullptr, low.memory);
        std::string error;
        EXPECT_EQ(reach.taken, hosted::placeElfImage(image, low.memory, error)) << reach.distance;
        if (reach.taken)
        {
            EXPECT_EQ(0x48000001u | ((uint32_t)reach.distance & 0x03FFFFFC), wordAt(low.memory + 12));
        }
        else
        {
            EXPECT_EQ("a branch of .rela.text cannot reach its target", error);
        }
    }
}

/* Relocations of a section the program does not load (a debug build's) are not the loader's: checked for
 * nothing, applied to nothing. */
TEST(ElfImage, RelocationsOfASectionNotLoadedAreLeftAlone)
{
    File f = sample();
    Section debug;
    debug.name = ".debug_info";
    debug.bytes.assign(8, 0xDE);
    const int debugIndex = addSection(f, debug);
    Section rela;
    rela.name = ".rela.debug_info";
    rela.type = SHT_RELA_;
    rela.entrySize = 12;
    rela.info = (uint32_t)debugIndex;
    rela.link = 0; /* not even a symbol table */
    /* Its entry names what no loaded relocation may: a kind unknown, symbol 99, past the section. */
    put32(rela.bytes, 0x100);
    put32(rela.bytes, 99u << 8 | 85);
    put32(rela.bytes, 0);
    addSection(f, rela);
    hosted::ElfImage image;
    ASSERT_EQ("", checked(f.build(), ET_EXEC_, &image));
    LowMemory low(image.span);
    ASSERT_NE(nullptr, low.memory);
    std::string error;
    ASSERT_TRUE(hosted::placeElfImage(image, low.memory, error)) << error;
    EXPECT_EQ(0x48000001u | 4, wordAt(low.memory + 12));
}

/* A file read from its path: one that is not there, not a file, or larger than the loader takes is
 * refused by name before anything is read of it. */
TEST(ElfImage, AFileIsReadWholeFromItsPath)
{
    hosted::ElfImage image;
    std::string error;
    EXPECT_FALSE(hosted::readElfImage("/nonexistent/prog", ET_EXEC_, image, error));
    EXPECT_EQ("cannot read \"/nonexistent/prog\": No such file or directory", error);
    EXPECT_FALSE(hosted::readElfImage("/", ET_EXEC_, image, error));
    EXPECT_EQ("\"/\" is not a file", error);
    char path[] = "/tmp/mivora-elf-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    const std::vector<unsigned char> bytes = sample().build();
    ASSERT_EQ((ssize_t)bytes.size(), write(fd, bytes.data(), bytes.size()));
    EXPECT_TRUE(hosted::readElfImage(path, ET_EXEC_, image, error)) << error;
    /* 16 MiB is the most it takes (what follows the file's sections is no part of them); a byte more is
     * refused by the size alone. */
    ASSERT_EQ(0, ftruncate(fd, 16 << 20));
    image = hosted::ElfImage();
    EXPECT_TRUE(hosted::readElfImage(path, ET_EXEC_, image, error)) << error;
    ASSERT_EQ(0, ftruncate(fd, (16 << 20) + 1));
    EXPECT_FALSE(hosted::readElfImage(path, ET_EXEC_, image, error));
    EXPECT_EQ("\"" + std::string(path) + "\" is larger than 16 MiB", error);
    close(fd);
    unlink(path);
}

} // namespace
