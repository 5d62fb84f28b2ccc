"""A stand-in for a screen reader during bench/access_cost.sh: listens to the events a
screen reader listens to and reads every text change; on SIGTERM it prints how many
text changes it heard, and ends."""
import signal

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

heard = {"text changes": 0, "characters": 0}


def listen(event):
    if event.type.startswith("object:text-changed"):
        heard["text changes"] += 1
        heard["characters"] += len(str(event.any_data))  # read, as a screen reader would


def stop():
    print("heard %(text changes)d text changes, %(characters)d characters" % heard, flush=True)
    Atspi.event_quit()
    return GLib.SOURCE_REMOVE


listener = Atspi.EventListener.new(listen)
for kind in ("object:text-changed", "object:state-changed", "object:children-changed",
             "object:property-change", "object:selection-changed", "object:text-caret-moved",
             "window:create", "window:destroy", "window:activate", "window:deactivate"):
    listener.register(kind)
GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGTERM, stop)
print("listening", flush=True)
Atspi.event_main()
