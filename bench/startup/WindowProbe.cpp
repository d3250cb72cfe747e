// drift-garage-window-probe: the reference for a windowed cold start. It
// pays what any SDL program with an OpenGL ES 3.0 context pays before it
// can show anything (process start, loading SDL and the GL driver, the
// window, the context, one cleared frame presented), then prints the same
// kind of line the game prints once its garage is interactive, with its
// anonymous and private memory at that moment (the memory reference), and exits.

#include <SDL.h>
#include <GLES3/gl3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

long long MonotonicNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// KiB of the named fields of a /proc/self file ("RssAnon:" in status,
// "Private_Clean:" and "Private_Dirty:" in smaps_rollup), summed.
long ProcKiB(const char* file, const char* first, const char* second = nullptr)
{
    std::FILE* f = std::fopen(file, "r");
    if (!f) return 0;
    long total = 0;
    char line[256];
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, first, std::strlen(first)) == 0 || (second && std::strncmp(line, second, std::strlen(second)) == 0))
            total += std::strtol(std::strchr(line, ':') + 1, nullptr, 10);
    std::fclose(f);
    return total;
}

int Fail(const char* what)
{
    std::fprintf(stderr, "drift-garage-window-probe: %s: %s\n", what, SDL_GetError());
    return EXIT_FAILURE;
}

} // namespace

int main(int argc, char** argv)
{
    const long long mainEntry = MonotonicNs();
    int width = 450, height = 800;
    if (argc == 3) {
        width = std::atoi(argv[1]);
        height = std::atoi(argv[2]);
    }
    // The game picks X11 itself when there is a display and no Wayland.
    if (!std::getenv("SDL_VIDEODRIVER") && !std::getenv("WAYLAND_DISPLAY") && std::getenv("DISPLAY")) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return Fail("SDL video");
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_Window* window = SDL_CreateWindow("Drift Garage", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                          SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_RESIZABLE | SDL_WINDOW_SHOWN);
    if (!window) return Fail("window");
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) return Fail("OpenGL ES 3.0 context");
    if (SDL_GL_MakeCurrent(window, context) != 0) return Fail("make current");
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
    }
    glClearColor(0.1f, 0.1f, 0.1f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    SDL_GL_SwapWindow(window);
    const long long shown = MonotonicNs();
    const long anon = ProcKiB("/proc/self/status", "RssAnon:");
    const long privateKiB = ProcKiB("/proc/self/smaps_rollup", "Private_Clean:", "Private_Dirty:");
    std::printf("{\"interactive\":\"window\",\"sinceMainMs\":%.3f,\"frame\":1,\"monotonicNs\":%lld,\"anonKiB\":%ld,\"privateKiB\":%ld}\n",
                static_cast<double>(shown - mainEntry) / 1e6, shown, anon, privateKiB);
    std::fflush(stdout);
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return EXIT_SUCCESS;
}
