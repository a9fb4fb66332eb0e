/* The floor the client's start-up is measured against: a bare SDL2 program
 * that opens a window with an OpenGL 4.5 compatibility context (as the
 * client's device asks for), clears and presents three frames, says so on
 * its standard output ("frames drawn", the moment tools/startupTime.py
 * times), and quits. tools/startupTime.py builds it and times it beside the
 * client. After that line it gives the milliseconds of its steps (SDL's
 * video start, the window, the context: the floor of the client's own
 * window step) on its standard error as "steps: video V window W context C". */
#include <SDL.h>
#include <SDL_opengl.h>

#include <stdio.h>
#include <time.h>

static double nowMs(void)
{
   struct timespec now;
   clock_gettime(CLOCK_MONOTONIC, &now);
   return (double)now.tv_sec * 1000.0 + (double)now.tv_nsec / 1e6;
}

typedef void (APIENTRY *ClearColorFn)(GLfloat, GLfloat, GLfloat, GLfloat);
typedef void (APIENTRY *ClearFn)(GLbitfield);

int main(int argc, char** argv)
{
   (void)argc;
   (void)argv;
   const double started = nowMs();
   if (SDL_Init(SDL_INIT_VIDEO) != 0)
   {
      fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
      return 1;
   }
   SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
   SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 5);
   SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
   /* The client's window format: 8-bit colour, no alpha, depth or stencil. */
   SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
   SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
   SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
   SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
   SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
   SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
   SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
   const double videoStarted = nowMs();
   SDL_Window* window = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                         1024, 768, SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
   const double windowMade = nowMs();
   SDL_GLContext context = window ? SDL_GL_CreateContext(window) : NULL;
   const double contextMade = nowMs();
   if (!context)
   {
      fprintf(stderr, "no OpenGL 4.5 window: %s\n", SDL_GetError());
      return 1;
   }
   ClearColorFn clearColor = (ClearColorFn)SDL_GL_GetProcAddress("glClearColor");
   ClearFn clear = (ClearFn)SDL_GL_GetProcAddress("glClear");
   for (int frame = 0; frame < 3; ++frame)
   {
      SDL_Event event;
      while (SDL_PollEvent(&event))
         ;
      clearColor(0.1f * (float)frame, 0.2f, 0.3f, 1.0f);
      clear(GL_COLOR_BUFFER_BIT);
      SDL_GL_SwapWindow(window);
   }
   printf("frames drawn\n");
   fflush(stdout);
   fprintf(stderr, "steps: video %.2f window %.2f context %.2f\n", videoStarted - started,
           windowMade - videoStarted, contextMade - windowMade);
   SDL_GL_DeleteContext(context);
   SDL_DestroyWindow(window);
   SDL_Quit();
   return 0;
}
