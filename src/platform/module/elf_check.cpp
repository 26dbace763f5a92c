/*
 * Checks the ELF headers of an image against its real size. The tests go from the file header to
 * the program and section tables and then to the segments, because each stage keeps the reads of
 * the next in bounds. The first failure returns its reason.
 */
#include "platform/module/elf_check.h"

#include <elf.h>

#include <cstring>

namespace platform {
namespace {

#if defined(__x86_64__)
constexpr Elf64_Half kMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr Elf64_Half kMachine = EM_AARCH64;
#else
#error "unsupported machine"
#endif

// Subtracts instead of adding, because offset + length can wrap: with size 100, offset 90 and
// length 2^64 - 10 would sum to 80 and pass.
bool Within(std::uint64_t offset, std::uint64_t length, std::uint64_t size) {
  return offset <= size && length <= size - offset;
}

}  // namespace

std::string CheckSharedObjectImage(std::span<const std::uint8_t> image) {
  Elf64_Ehdr header;
  if (image.size() < sizeof(header) || std::memcmp(image.data(), ELFMAG, SELFMAG) != 0) {
    return "not a shared library image";
  }
  // Copied out rather than cast, since the bytes need not be aligned for the struct.
  std::memcpy(&header, image.data(), sizeof(header));
  if (header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_ident[EI_DATA] != ELFDATA2LSB ||
      header.e_machine != kMachine) {
    return "a shared library for another machine";
  }
  if (header.e_type != ET_DYN) return "not a shared library image";
  // The entry size must match because the loop below steps through the table by
  // sizeof(Elf64_Phdr).
  if (header.e_phentsize != sizeof(Elf64_Phdr) || header.e_phnum == 0 ||
      !Within(header.e_phoff, std::uint64_t{header.e_phnum} * sizeof(Elf64_Phdr), image.size())) {
    return "program headers outside the image";
  }
  if (header.e_shnum != 0 &&
      (header.e_shentsize != sizeof(Elf64_Shdr) ||
       !Within(header.e_shoff, std::uint64_t{header.e_shnum} * sizeof(Elf64_Shdr), image.size()))) {
    return "section headers outside the image";
  }
  bool loadable = false;
  for (Elf64_Half i = 0; i < header.e_phnum; ++i) {
    Elf64_Phdr segment;
    std::memcpy(&segment, image.data() + header.e_phoff + i * sizeof(Elf64_Phdr), sizeof(segment));
    if (segment.p_type != PT_LOAD && segment.p_type != PT_DYNAMIC) continue;
    if (!Within(segment.p_offset, segment.p_filesz, image.size()) || segment.p_filesz > segment.p_memsz) {
      return "a segment lies outside the image";
    }
    loadable |= segment.p_type == PT_LOAD;
  }
  if (!loadable) return "no loadable segment";
  return {};
}

}  // namespace platform
