/* The start-up reference: the smallest C program that writes a line. */
#include <stdio.h>

int main(void) {
  puts("hola");
  return 0;
}
