/*
 * Makes one blocking pass over /proc and then over the X display, keeping nothing but two counts.
 * The /proc pass reads through a single static buffer that each file overwrites, so a status text
 * has to be parsed before the next read, and calls must not overlap. The display pass reuses a
 * static connection, so just the first successful call pays for connecting.
 */
#include "plain_reader.h"

#include <ctype.h>
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <xcb/res.h>
#include <xcb/xcb.h>

static char buffer[8192];

/* The file's first buffer-full, NUL-terminated; its length, or -1. */
static ssize_t read_file(int proc, const char* relative) {
  int fd = openat(proc, relative, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  ssize_t got = read(fd, buffer, sizeof buffer - 1);
  close(fd);
  buffer[got > 0 ? got : 0] = '\0';
  return got;
}

static int read_processes(void) {
  int proc = open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* dir = fdopendir(dup(proc));
  if (proc < 0 || dir == NULL) return 0;
  const unsigned own = getuid();
  int count = 0;
  char path[64], target[4096];
  struct dirent* entry;
  while ((entry = readdir(dir)) != NULL) {
    /* Process directories are the ones whose names start with a digit. They are counted before any
       read, so one that exits midway still counts. */
    if (!isdigit((unsigned char)entry->d_name[0])) continue;
    ++count;
    size_t length = strlen(entry->d_name);
    if (length > 40) continue;
    memcpy(path, entry->d_name, length);
    /* Every process's status; the executable of the user's own processes. */
    strcpy(path + length, "/status");
    ssize_t got = read_file(proc, path);
    /* The leading newline pins the match to the start of a line, and uid + 5 skips those five
       characters. Ownership goes by the second number, the effective uid. */
    const char* uid = got > 0 ? strstr(buffer, "\nUid:") : NULL;
    if (uid == NULL) continue;
    unsigned real = 0, effective = 0;
    if (sscanf(uid + 5, "%u %u", &real, &effective) == 2 && effective == own) {
      strcpy(path + length, "/exe");
      (void)readlinkat(proc, path, target, sizeof target);
    }
  }
  closedir(dir);
  close(proc);
  return count;
}

/* Kept open from call to call, as the program keeps its connection. */
static xcb_connection_t* connection;

static int read_clients(void) {
  if (connection == NULL) connection = xcb_connect(NULL, NULL);
  /* A failed xcb_connect still returns an object that must be disconnected. Clearing the pointer
     lets the next call try again. */
  if (xcb_connection_has_error(connection)) {
    xcb_disconnect(connection);
    connection = NULL;
    return -1;
  }
  xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
  static const char name[] = "_NET_CLIENT_LIST";
  xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
      connection, xcb_intern_atom(connection, 1, sizeof name - 1, name), NULL);
  int clients = 0;
  if (atom != NULL && atom->atom != XCB_NONE) {
    xcb_get_property_reply_t* list = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, root, atom->atom, XCB_ATOM_WINDOW, 0, 4096),
        NULL);
    if (list != NULL) {
      const xcb_window_t* windows = xcb_get_property_value(list);
      /* The length is in bytes and a window id takes four, so 48 bytes mean 12 windows. Each then
         costs a full round trip. */
      clients = xcb_get_property_value_length(list) / 4;
      for (int i = 0; i < clients; ++i) {
        xcb_res_client_id_spec_t spec = {windows[i], XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
        free(xcb_res_query_client_ids_reply(connection,
                                            xcb_res_query_client_ids(connection, 1, &spec), NULL));
      }
      free(list);
    }
  }
  free(atom);
  return clients;
}

int plain_read_processes_and_clients(int* clients) {
  int count = read_processes();
  *clients = read_clients();
  return count;
}
