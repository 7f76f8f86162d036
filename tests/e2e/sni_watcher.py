"""A StatusNotifierWatcher and host of the tests' own on the session bus that
DBUS_SESSION_BUS_ADDRESS names; run as a program beside the one tested, by
Debian's python3 (which has GObject's bindings).

    /usr/bin/python3 sni_watcher.py [--host]

It owns org.kde.StatusNotifierWatcher and serves the watcher's interface as
the protocol describes it; with --host a host is registered from the start.
It writes one line on standard output per event, flushed at once:

    ready                         the watcher's name is owned
    registered <service> <sender>
    unregistered <item>           the item's name left the bus
    answer <json>                 the answer to a command below

and reads commands on standard input, one a line, answering each:

    host | unhost                 a host registers, or goes
    properties                    the last registered item's properties
    call <method> <x> <y>         Activate, ContextMenu, SecondaryActivate
    layout                        the item's menu (GetLayout of its Menu)
    event <id> <name>             an Event of the menu item with that id
"""

import json
import sys

from gi.repository import Gio, GLib

WATCHER_XML = """<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem">
      <arg name="service" type="s" direction="in"/>
    </method>
    <method name="RegisterStatusNotifierHost">
      <arg name="service" type="s" direction="in"/>
    </method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
    <signal name="StatusNotifierHostUnregistered"/>
  </interface>
</node>"""
PATH = "/StatusNotifierWatcher"
INTERFACE = "org.kde.StatusNotifierWatcher"


def say(*words: str) -> None:
    sys.stdout.write(" ".join(words) + "\n")
    sys.stdout.flush()


def plain(value):
    """A D-Bus value as JSON can hold it (byte arrays as lists of numbers)."""
    if isinstance(value, (bytes, bytearray)):
        return list(value)
    if isinstance(value, (list, tuple)):
        return [plain(v) for v in value]
    if isinstance(value, dict):
        return {k: plain(v) for k, v in value.items()}
    return value


def layout_item(value) -> dict:
    item_id, props, children = value
    return {
        "id": item_id,
        "properties": plain(props),
        "children": [layout_item(child) for child in children],
    }


class Watcher:
    def __init__(self, bus: Gio.DBusConnection, host: bool) -> None:
        self.bus = bus
        self.host = host
        self.items: dict[str, int] = {}  # "<bus name><path>" -> its name watch
        self.last: tuple[str, str] = ("", "")  # the last item's bus name and path
        node = Gio.DBusNodeInfo.new_for_xml(WATCHER_XML)
        bus.register_object(PATH, node.interfaces[0], self.on_call, self.on_get, None)

    def emit(self, signal: str, *args: str) -> None:
        value = GLib.Variant("(s)", args) if args else None
        self.bus.emit_signal(None, PATH, INTERFACE, signal, value)

    def on_call(self, bus, sender, path, interface, method, params, invocation):
        service = params.unpack()[0]
        if method == "RegisterStatusNotifierHost":
            invocation.return_value(None)
            self.set_host(True)
            return
        # As the common watchers do: a bus name, or an object path of the sender.
        if service.startswith("/"):
            name, item_path = sender, service
        else:
            name, item_path = service, "/StatusNotifierItem"
        key = name + item_path
        self.last = (name, item_path)
        invocation.return_value(None)
        say("registered", service, sender)
        if key not in self.items:
            self.items[key] = Gio.bus_watch_name_on_connection(
                bus, name, Gio.BusNameWatcherFlags.NONE, None, lambda *_: self.drop(key)
            )
        self.emit("StatusNotifierItemRegistered", key)

    def drop(self, key: str) -> None:
        Gio.bus_unwatch_name(self.items.pop(key))
        say("unregistered", key)
        self.emit("StatusNotifierItemUnregistered", key)

    def on_get(self, bus, sender, path, interface, prop):
        if prop == "RegisteredStatusNotifierItems":
            return GLib.Variant("as", list(self.items))
        if prop == "IsStatusNotifierHostRegistered":
            return GLib.Variant("b", self.host)
        return GLib.Variant("i", 0)

    def command(self, words: list[str]):
        """Carries out one command as a host would; returns its answer."""
        name, path = self.last
        if words[0] == "host":
            return self.set_host(True)
        if words[0] == "unhost":
            return self.set_host(False)
        if words[0] == "properties":
            reply = self.ask(
                name,
                path,
                "org.freedesktop.DBus.Properties",
                "GetAll",
                GLib.Variant("(s)", ("org.kde.StatusNotifierItem",)),
            )
            return plain(reply[0])
        if words[0] == "call":
            self.ask(
                name,
                path,
                "org.kde.StatusNotifierItem",
                words[1],
                GLib.Variant("(ii)", (int(words[2]), int(words[3]))),
            )
            return None
        menu = self.ask(
            name,
            path,
            "org.freedesktop.DBus.Properties",
            "Get",
            GLib.Variant("(ss)", ("org.kde.StatusNotifierItem", "Menu")),
        )[0]
        if words[0] == "layout":
            reply = self.ask(
                name,
                menu,
                "com.canonical.dbusmenu",
                "GetLayout",
                GLib.Variant("(iias)", (0, -1, [])),
            )
            return {"revision": reply[0], "root": layout_item(reply[1])}
        if words[0] == "event":
            self.ask(
                name,
                menu,
                "com.canonical.dbusmenu",
                "Event",
                GLib.Variant(
                    "(isvu)", (int(words[1]), words[2], GLib.Variant("i", 0), 0)
                ),
            )
            return None
        raise ValueError(f"unknown command {words}")

    def ask(self, name: str, path: str, interface: str, method: str, args):
        reply = self.bus.call_sync(
            name,
            path,
            interface,
            method,
            args,
            None,
            Gio.DBusCallFlags.NO_AUTO_START,
            10000,
            None,
        )
        return reply.unpack() if reply is not None else None

    def set_host(self, host: bool) -> None:
        self.host = host
        self.emit(
            "StatusNotifierHostRegistered" if host else "StatusNotifierHostUnregistered"
        )


def main() -> None:
    loop = GLib.MainLoop()
    bus = Gio.bus_get_sync(Gio.BusType.SESSION)
    watcher = Watcher(bus, "--host" in sys.argv[1:])

    def on_command(channel, condition):
        line = sys.stdin.readline()
        if not line:
            loop.quit()
            return False
        try:
            answer = watcher.command(line.split())
        except GLib.Error as error:
            answer = {"error": error.message}
        say("answer", json.dumps(answer))
        return True

    GLib.io_add_watch(
        GLib.IOChannel.unix_new(sys.stdin.fileno()),
        GLib.PRIORITY_DEFAULT,
        GLib.IOCondition.IN | GLib.IOCondition.HUP,
        on_command,
    )
    Gio.bus_own_name_on_connection(
        bus,
        "org.kde.StatusNotifierWatcher",
        Gio.BusNameOwnerFlags.DO_NOT_QUEUE,
        lambda *_: say("ready"),
        lambda *_: loop.quit(),
    )
    loop.run()


if __name__ == "__main__":
    main()
