/* A library for the dynamic-library tests, built three ways: TESTLIB_ACCEPT
   exports a "dllopen" that accepts, TESTLIB_REFUSE one that refuses and
   TESTLIB_PLAIN none. Every build exports "dllclose", which counts its calls
   in the host's counter handed over by setCloseCounter. */
#include <stdbool.h>

static int openCalls;
static int* closeCounter;

int getOpenCalls(void)
{
   return openCalls;
}

void setCloseCounter(int* counter)
{
   closeCounter = counter;
}

int addNumbers(int a, int b)
{
   return a + b;
}

#if defined(TESTLIB_ACCEPT) || defined(TESTLIB_REFUSE)
bool dllopen(void)
{
   ++openCalls;
#ifdef TESTLIB_ACCEPT
   return true;
#else
   return false;
#endif
}
#endif

void dllclose(void)
{
   if (closeCounter)
      ++*closeCounter;
}
