/* The client's way from exec to main, alone: linked as the client is (its
   libraries, its whole image and their static constructors), with a main
   that ends the process at once, without the exit handlers. Timed with
   perf stat against the client of another version built the same way. */
#include <unistd.h>

int main(void)
{
   _exit(0);
}
