/* The floor of the running-apps list: what it must read, read by plain C. */
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

/* Reads, for every process in /proc, its status file, and for the user's
 * own processes the target of the exe link (what the walk needs), then the window manager's client
 * list of the display ($DISPLAY) and each client's pid from the X-Resource extension. Answers the
 * number of processes read; *clients gets the number of client windows (-1 without a display). */
int plain_read_processes_and_clients(int* clients);

#ifdef __cplusplus
}
#endif
