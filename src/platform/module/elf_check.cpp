#include "platform/module/elf_check.h"

#include <elf.h>
#include <link.h>

#include <cstring>

namespace platform {
namespace {

// A process loads only libraries of its own class and machine; ElfW picks
// the header layout of that class.
#if defined(__x86_64__)
constexpr ElfW(Half) kMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr ElfW(Half) kMachine = EM_AARCH64;
#elif defined(__arm__)
constexpr ElfW(Half) kMachine = EM_ARM;
#elif defined(__i386__)
constexpr ElfW(Half) kMachine = EM_386;
#else
#error "unsupported machine"
#endif
constexpr unsigned char kClass = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;

// Subtracts instead of adding, because offset + length can wrap: with size 100, offset 90 and
// length 2^64 - 10 would sum to 80 and pass.
bool Within(std::uint64_t offset, std::uint64_t length, std::uint64_t size) {
  return offset <= size && length <= size - offset;
}

}  // namespace

std::string CheckSharedObjectImage(std::span<const std::uint8_t> image) {
  ElfW(Ehdr) header;
  if (image.size() < sizeof(header) || std::memcmp(image.data(), ELFMAG, SELFMAG) != 0) {
    return "not a shared library image";
  }
  std::memcpy(&header, image.data(), sizeof(header));
  if (header.e_ident[EI_CLASS] != kClass || header.e_ident[EI_DATA] != ELFDATA2LSB || header.e_machine != kMachine) {
    return "a shared library for another machine";
  }
  if (header.e_type != ET_DYN) return "not a shared library image";
  if (header.e_phentsize != sizeof(ElfW(Phdr)) || header.e_phnum == 0 ||
      !Within(header.e_phoff, std::uint64_t{header.e_phnum} * sizeof(ElfW(Phdr)), image.size())) {
    return "program headers outside the image";
  }
  if (header.e_shnum != 0 &&
      (header.e_shentsize != sizeof(ElfW(Shdr)) ||
       !Within(header.e_shoff, std::uint64_t{header.e_shnum} * sizeof(ElfW(Shdr)), image.size()))) {
    return "section headers outside the image";
  }
  bool loadable = false;
  for (ElfW(Half) i = 0; i < header.e_phnum; ++i) {
    ElfW(Phdr) segment;
    std::memcpy(&segment, image.data() + header.e_phoff + i * sizeof(ElfW(Phdr)), sizeof(segment));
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
