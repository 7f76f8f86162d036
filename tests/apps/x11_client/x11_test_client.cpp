// A test's windowed program: one top-level window with the given WM_CLASS and
// its _NET_WM_PID, optionally a helper process it starts, then it waits for
// its end.
//   x11_test_client <instance> <class> [--helper PROGRAM] [--pid-of-thread]
//                   [--machine NAME] [--claim-pid PID] [--dock] [--listen PATH]
//                   [--no-class] [--title TEXT]
// --pid-of-thread writes the id of one of its threads as _NET_WM_PID;
// --claim-pid writes PID as _NET_WM_PID instead of its own;
// --machine writes NAME as WM_CLIENT_MACHINE instead of this machine's name;
// --dock makes the window a dock (_NET_WM_WINDOW_TYPE_DOCK);
// --listen listens on a local socket at PATH, as a session's service does;
// --no-class leaves WM_CLASS unset;
// --title writes TEXT as the window's title (_NET_WM_NAME and WM_NAME).
// Prints "ready <helper pid or 0>" once the window is mapped.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  std::string helper, machine, listen_path, title;
  bool pid_of_thread = false, dock = false, no_class = false;
  unsigned long claimed_pid = 0;
  for (int i = 3; i < argc; ++i) {
    if (std::strcmp(argv[i], "--helper") == 0 && i + 1 < argc)
      helper = argv[++i];
    else if (std::strcmp(argv[i], "--machine") == 0 && i + 1 < argc)
      machine = argv[++i];
    else if (std::strcmp(argv[i], "--claim-pid") == 0 && i + 1 < argc)
      claimed_pid = std::stoul(argv[++i]);
    else if (std::strcmp(argv[i], "--listen") == 0 && i + 1 < argc)
      listen_path = argv[++i];
    else if (std::strcmp(argv[i], "--title") == 0 && i + 1 < argc)
      title = argv[++i];
    else if (std::strcmp(argv[i], "--no-class") == 0)
      no_class = true;
    else if (std::strcmp(argv[i], "--pid-of-thread") == 0)
      pid_of_thread = true;
    else if (std::strcmp(argv[i], "--dock") == 0)
      dock = true;
    else
      return 2;
  }
  if (!listen_path.empty()) {
    sockaddr_un where{};
    where.sun_family = AF_UNIX;
    std::strncpy(where.sun_path, listen_path.c_str(), sizeof where.sun_path - 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0 ||
        listen(fd, 4) != 0) {
      return 4;
    }
    // Like a service, it takes every connection (and drops it at once).
    std::thread([fd] {
      for (;;) {
        const int connection = accept(fd, nullptr, nullptr);
        if (connection >= 0) close(connection);
      }
    }).detach();
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return 3;

  std::atomic<long> thread_id{0};
  std::thread idler;
  if (pid_of_thread) {
    idler = std::thread([&] {
      thread_id = syscall(SYS_gettid);
      for (;;) pause();
    });
    while (thread_id == 0) std::this_thread::yield();
    idler.detach();
  }

  pid_t helper_pid = 0;
  if (!helper.empty()) {
    helper_pid = fork();
    if (helper_pid == 0) {
      execl(helper.c_str(), "helper", "120", static_cast<char*>(nullptr));
      _exit(127);
    }
  }

  const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 120, 80, 0,
                                            0, WhitePixel(display, DefaultScreen(display)));
  if (!no_class) {
    XClassHint hint{argv[1], argv[2]};
    XSetClassHint(display, window, &hint);
  }
  if (!title.empty()) {
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False),
                    XInternAtom(display, "UTF8_STRING", False), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(title.data()),
                    static_cast<int>(title.size()));
    XStoreName(display, window, title.c_str());
  }
  unsigned long pid = pid_of_thread      ? static_cast<unsigned long>(thread_id.load())
                      : claimed_pid != 0 ? claimed_pid
                                         : static_cast<unsigned long>(getpid());
  XChangeProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32,
                  PropModeReplace, reinterpret_cast<unsigned char*>(&pid), 1);
  if (machine.empty()) {
    char name[256] = {};
    gethostname(name, sizeof name - 1);
    machine = name;
  }
  XChangeProperty(display, window, XA_WM_CLIENT_MACHINE, XA_STRING, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(machine.data()),
                  static_cast<int>(machine.size()));
  if (dock) {
    Atom type = XInternAtom(display, "_NET_WM_WINDOW_TYPE_DOCK", False);
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_WINDOW_TYPE", False), XA_ATOM,
                    32, PropModeReplace, reinterpret_cast<unsigned char*>(&type), 1);
  }
  XSelectInput(display, window, StructureNotifyMask);
  XMapWindow(display, window);
  for (XEvent event;;) {
    XNextEvent(display, &event);
    if (event.type == MapNotify) break;
  }
  std::printf("ready %d\n", static_cast<int>(helper_pid));
  std::fflush(stdout);
  for (XEvent event;;) XNextEvent(display, &event);
}
