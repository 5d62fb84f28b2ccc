"""A stand-in for a screen reader during bench/access_cost.sh: listens to the events a
screen reader listens to, and reads every text change, until it is killed."""
import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402


def heard(event):
    # A screen reader reads what changed; so does this.
    if event.type.startswith("object:text-changed"):
        str(event.any_data)


listener = Atspi.EventListener.new(heard)
for kind in ("object:text-changed", "object:state-changed", "object:children-changed",
             "object:property-change", "object:selection-changed", "object:text-caret-moved",
             "window:create", "window:destroy", "window:activate", "window:deactivate",
             "focus:"):
    listener.register(kind)
print("listening", flush=True)
Atspi.event_main()
