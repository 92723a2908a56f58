// OVERRUN.COM, a DOS program of the tests: writes one byte just past the
// end of its segment, where DOSBox lets it, so that the tests see SEGCHECK
// catch it. The address is computed at run time, so that it is a 32-bit
// offset from DS and not one that the assembler cuts to 16 bits.
volatile unsigned long past_the_segment = 0x10003;

int main() {
  *reinterpret_cast<volatile char *>(past_the_segment) = 0x11;
  return 0;
}
