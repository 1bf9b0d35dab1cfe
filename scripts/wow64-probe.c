/* Exits 0 when this machine runs 32-bit x86 code: it switches to the 32-bit user code segment,
 * runs two instructions there and comes back. Killed by a fault where the kernel (or the
 * hypervisor under it) offers no such segment, as 64-bit Wine's WoW64 mode needs. Built static
 * and not position independent, so that its code lies below 4 GB. */
#define _GNU_SOURCE
#include <stdint.h>
#include <sys/mman.h>

/* The 64-bit stack pointer, kept in memory: the upper halves of registers are undefined after
 * 32-bit code ran. */
uint64_t wow64_probe_saved_rsp;

int main(void) {
  char* stack = mmap(0, 65536, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT, -1, 0);
  if (stack == MAP_FAILED) return 2;
  uint64_t top = (uint64_t)(stack + 65536);
  uint32_t out = 0;
  __asm__ volatile(
      "mov %%rsp, wow64_probe_saved_rsp(%%rip)\n\t"
      "mov %1, %%rsp\n\t"
      "lea 1f(%%rip), %%rax\n\t"
      "pushq $0x23\n\t"
      "pushq %%rax\n\t"
      "lretq\n"
      "1:\n\t"
      ".code32\n\t"
      "movl $42, %%ecx\n\t"
      "pushl $0x33\n\t"
      "call 2f\n"
      "2:\n\t"
      "addl $5, (%%esp)\n\t" /* return past the far return below */
      "lret\n\t"
      ".code64\n\t"
      "mov wow64_probe_saved_rsp(%%rip), %%rsp\n\t"
      "movl %%ecx, %0\n\t"
      : "=r"(out)
      : "r"(top)
      : "rax", "rcx", "memory");
  return out == 42 ? 0 : 1;
}
