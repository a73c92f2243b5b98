#!/usr/bin/env python3
"""A screen reader's ear on the accessibility bus: prints one JSON line per
text insertion or name change, with the event's text, the role of the object
it came from and that object's text attributes. Prints "ready" once its
listener is registered."""
import json
import sys

import pyatspi


def describe(event):
    source = event.source
    record = {"type": event.type, "text": str(event.any_data)}
    try:
        record["role"] = source.getRoleName()
        record["objectAttributes"] = source.getAttributes()
        record["textAttributes"] = source.queryText().getAttributes(0)[0]
    except Exception as error:  # the source may be gone already
        record["error"] = str(error)
    return record


def on_event(event):
    print(json.dumps(describe(event)), flush=True)


pyatspi.Registry.registerEventListener(on_event, "object:text-changed:insert",
                                       "object:property-change:accessible-name")
print("ready", flush=True)
sys.stdout.flush()
pyatspi.Registry.start()
