#!/usr/bin/env python3
"""The native half's includes point one way.

Reads every source of src/ and config/ and fails on an include of one of the
program's own folders that the including folder may not see, on a system
header outside the one folder that may use it, and on a /proc or sysfs path
outside the Linux stand-ins. Prints one line per offence.

Given the build's compile_commands.json, it also asks the preprocessor which
of the program's headers each source reads (g++ -MM with the source's own
flags), so that an include spelled through a macro, split across lines or
otherwise hidden from a reading of the text is judged too.
"""
import argparse
import concurrent.futures
import json
import os
import pathlib
import re
import shlex
import subprocess
import sys

# The program's folders, deepest first where one holds another, and the
# folders each may include. The ports (platform/) see only the errors and the
# shell's window interface; the program's logic sees only interfaces, never
# the GTK shell, its test double or the Linux stand-ins. glib/ (the owning
# pointers of GObject and GLib memory) is seen only by the two folders that
# may use GLib, and includes nothing but GLib itself.
BELOW_LOGIC = {"errors", "config", "shell", "platform"}
LAYERS = {
    "glib": {"glib"},
    "errors": {"errors"},
    "config": {"config", "errors"},
    "shell/facilities": {"shell/facilities", "shell", "config", "errors"},
    "shell/double": {"shell/double", "shell", "config", "errors"},
    "shell/status_notifier": {"shell/status_notifier", "shell", "glib"},
    "shell/gtk": {
        "shell/gtk",
        "shell/status_notifier",
        "shell/facilities",
        "shell",
        "config",
        "errors",
        "glib",
    },
    "shell": {"shell", "config", "errors"},
    "platform/linux": {"platform/linux", "platform", "shell", "errors", "glib"},
    "platform/macos": {"platform/macos", "platform", "errors"},
    "platform": {"platform", "shell", "errors"},
    "commands": {"commands"} | BELOW_LOGIC,
    "network": {"network", "commands"} | BELOW_LOGIC,
    "share": {"share", "commands"} | BELOW_LOGIC,
    "lib": {"lib", "share", "network", "commands", "shell/facilities"} | BELOW_LOGIC,
}
# The executables put the layers together and may include any of them.
WIRING = {"tools", "."}

# System headers, and the only folders that may include them.
SYSTEM_HEADERS = [
    (
        r"(gtk|gdk|webkit2|webkit|jsc|JavaScriptCore|libsoup)/",
        {"shell/gtk"},
        "GTK/WebKit",
    ),
    (
        r"(glib|glib-unix|glib-object)\.h$|gobject/",
        {"shell/gtk", "shell/status_notifier", "platform/linux", "glib"},
        "GLib",
    ),
    # The tray icon's StatusNotifierItem serves the session bus; every system
    # service the program asks is the Linux stand-ins'.
    (r"gio/|dbus/|systemd/", {"platform/linux", "shell/status_notifier"}, "D-Bus"),
    (r"libdbusmenu-glib/", {"shell/status_notifier"}, "dbusmenu"),
    # The GTK shell reads its tray's published icon colours, which GDK does
    # not wrap, over GDK's own Xlib connection; everything else of X11 is the
    # Linux stand-ins'.
    (r"X11/(Xlib|Xatom)\.h$", {"platform/linux", "shell/gtk"}, "Xlib"),
    (r"X11/(?!(Xlib|Xatom)\.h$)|xcb/", {"platform/linux"}, "X11"),
    (r"pulse/", {"platform/linux"}, "the sound server"),
    (r"dlfcn\.h$", {"platform/linux"}, "dlopen"),
    (
        r"dirent\.h$|sys/sysinfo\.h$|libudev\.h$|proc/",
        {"platform/linux"},
        "/proc and sysfs",
    ),
    (r"curl/", {"shell/facilities"}, "the HTTP client"),
]
# A path literal of the kernel's own file systems ("/proc", "/proc/…", "/sys").
KERNEL_PATH = re.compile(r'"/(proc|sys)(?=[/"])')

INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*([<"])([^>"]+)[>"]', re.M)
SOURCE_SUFFIXES = {".cpp", ".hpp", ".h", ".cc", ".inc"}


def resolve_include(
    root: pathlib.Path, including: pathlib.Path, kind: str, header: str
) -> str | None:
    """The program's own file an include names, as a path from the repository's top
    folder, or None for a header of the system or a library. Quoted includes are
    looked up beside the including file first, then, like angle-bracket ones, on
    the include path the build gives every layer: src/ and the top folder."""
    bases = ([including.parent] if kind == '"' else []) + [root / "src", root]
    for base in bases:
        candidate = (base / header).resolve()
        if candidate.is_file():
            try:
                return candidate.relative_to(root.resolve()).as_posix()
            except ValueError:
                return f"outside the repository: {candidate}"
    return None


def layer_of_file(from_top: str) -> str | None:
    """The layer of a file given by its path from the repository's top folder."""
    if from_top.startswith("src/"):
        return folder_of(from_top[len("src/") :])
    if from_top.startswith("config/"):
        return folder_of(from_top)
    return None


def folder_of(relative: str) -> str | None:
    """The layer of a path below src/ (or the top-level config/), if any."""
    parent = str(pathlib.PurePosixPath(relative).parent)
    for folder in LAYERS:
        if parent == folder or parent.startswith(folder + "/"):
            return folder
    for folder in WIRING:
        if parent == folder or parent.startswith(folder + "/"):
            return folder
    return None


def offences(root: pathlib.Path):
    sources = []
    for base, prefix in ((root / "src", ""), (root / "config", "config/")):
        for path in sorted(base.rglob("*")):
            if path.suffix in SOURCE_SUFFIXES and path.is_file():
                sources.append((path, prefix + path.relative_to(base).as_posix()))
    if not sources:
        yield f"{root}: no sources found"
        return
    for path, relative in sources:
        layer = folder_of(relative)
        if layer is None:
            yield f"{relative}: not in any layer of the check"
            continue
        text = path.read_text(encoding="utf-8", errors="replace")
        for match in INCLUDE.finditer(text):
            kind, header = match.groups()
            line = text.count("\n", 0, match.start()) + 1
            where = f"{relative}:{line}"
            target = resolve_include(root, path, kind, header)
            if target is not None:
                own = layer_of_file(target)
                if own is None:
                    yield (
                        f"{where}: includes {header} ({target}),"
                        " which is not part of the program"
                    )
                elif layer not in WIRING and own not in LAYERS[layer]:
                    yield (
                        f"{where}: {layer}/ includes {header} ({target}),"
                        " which it may not see"
                    )
                continue
            for pattern, allowed, what in SYSTEM_HEADERS:
                if re.match(pattern, header) and layer not in allowed:
                    places = " or ".join(sorted(allowed))
                    yield f"{where}: <{header}> ({what}) belongs in {places}/"
        if layer != "platform/linux":
            for match in KERNEL_PATH.finditer(text):
                line = text.count("\n", 0, match.start()) + 1
                yield (
                    f"{relative}:{line}: reads the kernel's /{match.group(1)},"
                    " which belongs in platform/linux/"
                )


def seen_from(layer: str) -> set[str]:
    """Every folder a layer's sources reach through the headers they include:
    the folders it may see, and the folders those may see, and so on."""
    seen, todo = set(), [layer]
    while todo:
        folder = todo.pop()
        if folder not in seen:
            seen.add(folder)
            todo.extend(LAYERS.get(folder, ()))
    return seen


def compiled_sources(root: pathlib.Path, compile_commands: pathlib.Path):
    """(source, the compiler's arguments for it) for each source of src/ and
    config/ the build compiles, once each; a unity unit's sources are read out
    of the generated unit and take its flags."""
    top = root.resolve()
    found = {}
    for entry in json.loads(compile_commands.read_text()):
        arguments = entry.get("arguments") or shlex.split(entry["command"])
        unit = pathlib.Path(entry["directory"], entry["file"]).resolve()
        if "Unity" in unit.parts:
            text = unit.read_text()
            sources = [
                pathlib.Path(s) for s in re.findall(r'^#include "([^"]+)"', text, re.M)
            ]
        else:
            sources = [unit]
        for source in sources:
            try:
                relative = source.relative_to(top).as_posix()
            except ValueError:
                continue
            if relative.startswith(("src/", "config/")) and relative not in found:
                found[relative] = (source, arguments, entry["file"], entry["directory"])
    return found


def preprocessor_arguments(
    arguments: list[str], unit: str, source: pathlib.Path
) -> list[str]:
    """A unit's compile command turned into a dependency listing of one source."""
    kept, skip = [], False
    for argument in arguments[1:]:
        if skip:
            skip = False
        elif argument in ("-o", "-MF", "-MT", "-MQ"):
            skip = True
        elif argument not in ("-c", "-MD", "-MMD", unit):
            kept.append(argument)
    return [arguments[0], *kept, "-MM", "-MG", str(source)]


def dependencies(job) -> tuple[str, list[str] | str]:
    """The files the preprocessor reads for one source (or its error text)."""
    relative, (source, arguments, unit, directory) = job
    run = subprocess.run(
        preprocessor_arguments(arguments, unit, source),
        cwd=directory,
        capture_output=True,
        text=True,
    )
    if run.returncode != 0:
        return relative, run.stderr.strip() or f"exit status {run.returncode}"
    listed = run.stdout.replace("\\\n", " ").split(":", 1)[-1].split()
    return relative, [
        os.path.realpath(os.path.join(directory, path)) for path in listed
    ]


def compiled_offences(root: pathlib.Path, compile_commands: pathlib.Path):
    """The preprocessor's view of the program's headers: every header of the
    program a source reads, directly or through others, is in a folder its own
    layer reaches."""
    top = root.resolve()
    build = compile_commands.resolve().parent
    jobs = sorted(compiled_sources(root, compile_commands).items())
    if not jobs:
        yield f"{compile_commands}: no sources of src/ or config/ in it"
        return
    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
        for relative, listed in pool.map(dependencies, jobs):
            if isinstance(listed, str):
                yield f"{relative}: the preprocessor failed: {listed}"
                continue
            layer = folder_of(
                relative[len("src/") :] if relative.startswith("src/") else relative
            )
            if layer is None or layer in WIRING:
                continue
            reach = seen_from(layer)
            for header in listed[1:]:
                path = pathlib.Path(header)
                if build in path.parents or top not in path.parents:
                    continue
                target = path.relative_to(top).as_posix()
                own = layer_of_file(target)
                if own is None:
                    yield f"{relative}: reads {target}, not part of the program"
                elif own not in reach:
                    yield (
                        f"{relative}: {layer}/ reads {target}"
                        " (as the compiler sees it), which it may not see"
                    )


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("root", type=pathlib.Path, help="the repository's top folder")
    parser.add_argument(
        "--compile-commands",
        type=pathlib.Path,
        help="the build's compile_commands.json: check what the preprocessor reads",
    )
    arguments = parser.parse_args()
    found = list(offences(arguments.root))
    if arguments.compile_commands:
        found += compiled_offences(arguments.root, arguments.compile_commands)
    for offence in found:
        print(offence)
    if found:
        print(f"{len(found)} place(s) against the layers")
        return 1
    print("every include points down the layers")
    return 0


if __name__ == "__main__":
    sys.exit(main())
