"""Zembrik as a screen reader sees it: an AT-SPI client (pyatspi's Atspi) that reads the
tree, finds controls by role and name, types, presses, chooses and listens to events.

Run by run_access_tests.sh, which provides the accessibility bus, the registry, a
display and a private session bus. Each test starts the WHOIS test server (127.0.0.1
port 43) and Zembrik with a settings folder of its own."""

import argparse
import os
import re
import signal
import subprocess
import sys
import tempfile
import time
import unittest

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

BUILD = REPLIES = None
STEPS = ["Resolving host name...\n", "Resolving host name...\nOpening socket\n",
         "Binding socket\n", "Connecting socket\n", "Receiving data...",
         "Closing socket\n", ""]
# The steps as a screen reader says them: each alone, on one line.
STEPS_SAID = ["Resolving host name...", "Opening socket", "Binding socket", "Connecting socket",
              "Receiving data...", "Closing socket"]


def present(data):
    """The reply as the view draws it: UTF-8 as it is, other bytes as Latin-1, CR LF
    and a lone CR as line ends, NUL not at all."""
    out, i = [], 0
    while i < len(data):
        c = data[i]
        if c == 0x0D:
            i += 1
            if i < len(data) and data[i] == 0x0A:
                continue
            out.append("\n")
            continue
        if c == 0:
            i += 1
            continue
        length = 1 if c < 0x80 else 2 if 0xC2 <= c <= 0xDF else 3 if 0xE0 <= c <= 0xEF \
            else 4 if 0xF0 <= c <= 0xF4 else 0
        sequence = data[i:i + length]
        try:
            shown = sequence.decode("utf-8") if length and len(sequence) == length else None
        except UnicodeDecodeError:
            shown = None
        out.append(shown if shown is not None else chr(c))
        i += length if shown is not None else 1
    return "".join(out)


def pump(until, timeout=10.0, what="the condition"):
    """Runs the client's main context until `until()` is true."""
    context = GLib.MainContext.default()
    deadline = time.monotonic() + timeout
    failure = ""
    while True:
        while context.iteration(False):
            pass
        try:
            result = until()
        except GLib.Error as error:  # an object read while the tree changes may be gone
            result, failure = None, " (last: %s)" % error.message
        if result:
            return result
        if time.monotonic() > deadline:
            raise AssertionError("timed out waiting for %s%s" % (what, failure))
        time.sleep(0.01)


def x_window(name, timeout=10.0):
    """The X window whose title matches `name`, once there is one on screen."""
    def find():
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", name],
                               capture_output=True, text=True, timeout=timeout).stdout.split()
        return found[0] if found else None
    return pump(find, timeout, "a window named %r" % name)


def x_windows_shown():
    """The X windows on screen, the root's children only (a pop-up has no name)."""
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--maxdepth", "1", "--name", ""],
                           capture_output=True, text=True, timeout=10).stdout.split()
    return set(found)


def x_key(*keys):
    subprocess.run(["xdotool", "key", "--delay", "20"] + list(keys), check=True, timeout=10)


def set_accessibility(on):
    subprocess.run(["busctl", "--user", "set-property", "org.a11y.Bus", "/org/a11y/bus",
                    "org.a11y.Status", "IsEnabled", "b", "true" if on else "false"],
                   check=True)


def fresh(accessible):
    accessible.clear_cache()
    return accessible


def children(accessible):
    fresh(accessible)
    found = [accessible.get_child_at_index(i) for i in range(accessible.get_child_count())]
    return [child for child in found if child is not None]  # None: gone meanwhile


def find_all(root, role, name=None):
    found, queue = [], [root]
    while queue:
        node = queue.pop(0)
        try:
            if node.get_role() == role and (name is None or fresh(node).get_name() == name):
                found.append(node)
            queue.extend(children(node))
        except GLib.Error:
            pass  # gone meanwhile
    return found


def press(accessible):
    """Runs the first action: "click" for buttons and items."""
    return Atspi.Action.do_action(accessible, 0)


def states(accessible):
    return fresh(accessible).get_state_set().get_states()


def text_of(accessible):
    return Atspi.Text.get_text(accessible, 0, -1)


class Event:
    def __init__(self, event):
        self.type = event.type
        self.source = event.source
        self.detail1 = event.detail1
        self.detail2 = event.detail2
        self.data = event.any_data
        try:
            self.role = event.source.get_role()
            self.name = event.source.get_name()
            self.id = event.source.get_accessible_id()
        except GLib.Error:
            self.role, self.name, self.id = None, None, None


class Session:
    """A WHOIS test server and a Zembrik, with the events Zembrik sends."""

    EVENTS = ["object:text-changed", "object:state-changed", "object:selection-changed",
              "object:property-change:accessible-name", "object:children-changed",
              "object:text-caret-moved", "window:create", "window:destroy",
              "window:activate", "window:deactivate"]

    def __init__(self, servers=("127.0.0.1",), reply=None, server_options=(), accessible=True,
                 program=None, home=None, environment=None):
        self.settings = tempfile.TemporaryDirectory()
        folder = os.path.join(self.settings.name, "Zembrik")
        os.makedirs(folder)
        for server in servers:  # names may be bytes, as a folder's entries are
            open(os.path.join(os.fsencode(folder), os.fsencode(server)), "w").close()
        self.server = None
        if reply is not None or server_options:
            command = [os.path.join(BUILD, "tools", "whois-test-server")]
            if reply is not None:
                command += ["--reply", reply]
            self.server = subprocess.Popen(command + list(server_options),
                                           stdout=subprocess.PIPE, text=True)
            if "listening" not in self.server.stdout.readline():
                raise unittest.SkipTest("the WHOIS test server could not listen on port 43")
        self.events = []
        self.listener = Atspi.EventListener.new(lambda event: self.events.append(Event(event)))
        for kind in self.EVENTS:
            self.listener.register(kind)
        set_accessibility(accessible)
        environment = dict(os.environ, XDG_CONFIG_HOME=self.settings.name,
                           XDG_STATE_HOME=self.settings.name + "/state",
                           **(environment or {}))
        if home is not None:
            environment["HOME"] = home
        self.errors = tempfile.TemporaryFile()
        self.process = subprocess.Popen([program or os.path.join(BUILD, "app", "zembrik")],
                                        env=environment, stdout=subprocess.DEVNULL,
                                        stderr=self.errors)
        self.app = None
        self.closed = False

    def wait_for_app(self, timeout=10.0):
        def find():
            desktop = Atspi.get_desktop(0)
            for app in children(desktop):
                try:
                    if app.get_process_id() == self.process.pid:
                        return app
                except GLib.Error:
                    pass
            return None
        self.app = pump(find, timeout, "Zembrik on the accessibility bus")
        return self.app

    def wait_for(self, role, name=None, root=None, timeout=10.0):
        return pump(lambda: (find_all(root or self.app, role, name) or [None])[0], timeout,
                    "a %s named %r" % (role.value_nick, name))

    def main_window(self):
        return self.wait_for(Atspi.Role.FRAME, "Zembrik_x86")

    def events_of(self, prefix, id=None, role=None):
        return [e for e in self.events if e.type.startswith(prefix)
                and (id is None or e.id == id) and (role is None or e.role == role)]

    def mapped_libraries(self):
        with open("/proc/%d/maps" % self.process.pid) as maps:
            return maps.read()

    def close(self):
        if self.closed:
            return
        self.closed = True
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
        try:
            self.process.wait(10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        if self.server is not None:
            self.server.terminate()
            self.server.wait()
            self.server.stdout.close()
        for kind in self.EVENTS:
            self.listener.deregister(kind)
        self.settings.cleanup()
        self.errors.seek(0)
        errors = self.errors.read().decode(errors="replace")
        self.errors.close()
        if "Sanitizer" in errors or "runtime error" in errors or "CRITICAL" in errors:
            raise AssertionError("Zembrik reported:\n" + errors)


def text_states(events):
    """The texts a listener rebuilds from text-changed events, one after each event."""
    text, seen = "", []
    for event in events:
        if event.type.endswith(":insert"):
            text = text[:event.detail1] + event.data + text[event.detail1:]
        elif event.type.endswith(":delete"):
            text = text[:event.detail1] + text[event.detail1 + event.detail2:]
        seen.append(text)
    return seen


class SessionTest(unittest.TestCase):
    def start(self, **options):
        session = Session(**options)
        self.addCleanup(session.close)
        return session


class TreeTest(SessionTest):
    def test_main_window_lists_every_control_with_role_name_and_state(self):
        session = self.start(servers=("127.0.0.1",))
        app = session.wait_for_app()
        self.assertEqual(app.get_name(), "Zembrik")
        self.assertEqual(app.get_toolkit_name(), "Zembrik-kit")
        window = session.main_window()
        self.assertIn(Atspi.StateType.SHOWING, states(window))

        query = session.wait_for(Atspi.Role.ENTRY, "Whois:", window)
        self.assertEqual(query.get_accessible_id(), "ctlWhois")
        for state in (Atspi.StateType.EDITABLE, Atspi.StateType.FOCUSABLE,
                      Atspi.StateType.SINGLE_LINE, Atspi.StateType.ENABLED):
            self.assertIn(state, states(query), state.value_nick)
        self.assertIn("EditableText", query.get_interfaces())

        ok = session.wait_for(Atspi.Role.PUSH_BUTTON, "OK", window)
        self.assertEqual(ok.get_accessible_id(), "ctlOK")
        self.assertEqual(Atspi.Action.get_action_name(ok, 0), "click")
        self.assertIn(Atspi.StateType.IS_DEFAULT, states(ok))

        servers = session.wait_for(Atspi.Role.COMBO_BOX, "Server:", window)
        self.assertEqual(servers.get_accessible_id(), "ctlServer")
        menu = children(servers)[0]
        self.assertEqual(menu.get_role(), Atspi.Role.MENU)
        items = children(menu)
        self.assertEqual([(i.get_role(), i.get_name()) for i in items],
                         [(Atspi.Role.RADIO_MENU_ITEM, "Add New Server"),
                          (Atspi.Role.SEPARATOR, ""),
                          (Atspi.Role.RADIO_MENU_ITEM, "127.0.0.1"),
                          (Atspi.Role.SEPARATOR, ""),
                          (Atspi.Role.RADIO_MENU_ITEM, "RDAP")])
        self.assertIn(Atspi.StateType.SELECTED, states(items[2]))
        self.assertIn(Atspi.StateType.CHECKED, states(items[2]))
        self.assertNotIn(Atspi.StateType.SELECTED, states(items[0]))
        self.assertEqual(Atspi.Action.get_action_name(items[2], 0), "click")
        self.assertEqual(Atspi.Selection.get_n_selected_children(servers), 1)

        response = session.wait_for(Atspi.Role.TEXT, None, window)
        self.assertEqual(response.get_accessible_id(), "ctlResponse")
        self.assertIn(Atspi.StateType.MULTI_LINE, states(response))
        self.assertNotIn(Atspi.StateType.EDITABLE, states(response))
        self.assertNotIn("EditableText", response.get_interfaces())
        status = session.wait_for(Atspi.Role.STATUS_BAR, None, window)
        self.assertEqual(status.get_accessible_id(), "ctlStatus")
        self.assertEqual(text_of(status), "")

        extents = query.get_extents(Atspi.CoordType.WINDOW)
        self.assertEqual((extents.x, extents.y, extents.width), (10, 10, 191))
        on_screen = query.get_extents(Atspi.CoordType.SCREEN)
        origin = window.get_extents(Atspi.CoordType.SCREEN)
        self.assertEqual((on_screen.x - origin.x, on_screen.y - origin.y), (10, 10))

    def test_nothing_is_loaded_until_accessibility_is_turned_on(self):
        session = self.start(accessible=False)
        subprocess.run(["xdotool", "search", "--sync", "--name", "^Zembrik_x86$"],
                       check=True, stdout=subprocess.DEVNULL, timeout=10)
        time.sleep(0.5)  # the bus has long answered by now
        libraries = session.mapped_libraries()
        for library in ("atk-bridge", "libatk-1.0", "zembrik-access", "libglib", "libdbus"):
            self.assertNotIn(library, libraries)
        desktop = Atspi.get_desktop(0)
        self.assertNotIn(session.process.pid, [a.get_process_id() for a in children(desktop)])

        # A screen reader started later finds it all the same.
        set_accessibility(True)
        session.wait_for_app()
        session.main_window()
        self.assertIn("atk-bridge", session.mapped_libraries())


    def test_installed_program_finds_its_module(self):
        prefix = tempfile.TemporaryDirectory()
        self.addCleanup(prefix.cleanup)
        subprocess.run(["cmake", "--install", BUILD, "--prefix", prefix.name], check=True,
                       stdout=subprocess.DEVNULL)
        session = self.start(program=os.path.join(prefix.name, "bin", "zembrik"))
        session.wait_for_app()
        session.main_window()
        module = os.path.join(prefix.name, "lib", "zembrik", "libzembrik-access.so")
        self.assertIn(module, session.mapped_libraries())


class LookupTest(SessionTest):
    def look_up(self, session, query="example.com"):
        window = session.main_window()
        entry = session.wait_for(Atspi.Role.ENTRY, "Whois:", window)
        Atspi.EditableText.set_text_contents(entry, query)
        pump(lambda: text_of(entry) == query, what="the query in the field")
        press(session.wait_for(Atspi.Role.PUSH_BUTTON, "OK", window))
        return window

    def status_texts(self, session):
        return text_states(session.events_of("object:text-changed", id="ctlStatus"))

    def test_reply_reads_back_as_shown_and_every_step_is_told(self):
        for name in ("verisign-google.com.txt", "fi-latin1-crlf.txt", "tr-8bit-cp1254.txt",
                     "jprs.txt", "radb-long.txt"):
            with self.subTest(reply=name):
                session = self.start(reply=os.path.join(REPLIES, name))
                try:
                    self.check_reply(session, os.path.join(REPLIES, name))
                finally:
                    session.close()  # the next one needs the port

    def check_reply(self, session, path):
        session.wait_for_app()
        window = self.look_up(session)
        pump(lambda: self.status_texts(session)[-1:] == [""]
             and len(self.status_texts(session)) > 1, what="the lookup's end")
        seen = [t for t in self.status_texts(session) if t != ""] + [""]
        self.assertEqual([t for t in seen if t in STEPS], STEPS)
        self.assertEqual(set(seen) - set(STEPS), set())

        with open(path, "rb") as reply:
            expected = present(reply.read())
        response = session.wait_for(Atspi.Role.TEXT, None, window)
        pump(lambda: text_of(response) == expected, what="the whole reply")
        self.assertEqual(Atspi.Text.get_character_count(response), len(expected))
        self.assertEqual(Atspi.Text.get_text(response, 5, 25), expected[5:25])
        rebuilt = lambda: text_states(  # noqa: E731
            session.events_of("object:text-changed", id="ctlResponse"))
        pump(lambda: rebuilt()[-1:] == [expected], what="events that add up to the reply")

    def test_the_same_reply_again_is_told_again(self):
        reply = os.path.join(REPLIES, "iana-ip.txt")
        session = self.start(reply=reply)
        session.wait_for_app()
        with open(reply, "rb") as data:
            expected = present(data.read())
        changes = lambda: session.events_of(  # noqa: E731
            "object:text-changed", id="ctlResponse")
        for lookup in (1, 2):
            ended = len(self.status_texts(session))
            before = len(changes())
            self.look_up(session)
            pump(lambda: len(self.status_texts(session)) > ended
                 and self.status_texts(session)[-1] == "", what="lookup %d's end" % lookup)
            # Told in one piece or in a few (a busy machine): what this lookup's inserts
            # add up to is the reply, shown once.
            pump(lambda: any(e.type.endswith(":insert") for e in changes()[before:])
                 and text_states(changes())[-1:] == [expected],
                 what="lookup %d's reply told" % lookup)

    def test_a_long_reply_is_told_in_a_few_changes_a_second(self):
        session = self.start(server_options=("--size", "400000", "--chunk", "4000",
                                             "--delay", "20"))
        session.wait_for_app()
        window = self.look_up(session)
        started = time.monotonic()
        pump(lambda: self.status_texts(session)[-1:] == [""]
             and len(self.status_texts(session)) > 1, 20, "the lookup's end")
        response = session.wait_for(Atspi.Role.TEXT, None, window)
        pump(lambda: Atspi.Text.get_character_count(response) == 400000, 10,
             "the whole reply")
        seconds = time.monotonic() - started
        changes = session.events_of("object:text-changed:insert", id="ctlResponse")
        self.assertGreater(seconds, 1.5, "the server sends for two seconds")
        self.assertGreaterEqual(len(changes), 2, "the reply is told while it arrives")
        self.assertLessEqual(len(changes), seconds * 4 + 2)

    def test_steps_that_stand_and_the_end_of_the_lookup_are_announced_once(self):
        session = self.start(server_options=("--text", "a\nb\r\nc", "--chunk", "2",
                                             "--delay", "300"))
        session.wait_for_app()
        self.look_up(session)
        notices = lambda: [e.name for e in session.events_of(  # noqa: E731
            "object:state-changed:showing", role=Atspi.Role.NOTIFICATION) if e.detail1]
        pump(lambda: notices()[-1:] == ["Reply received, 3 lines"], what="the end announced")
        self.assertIn("Receiving data...", notices())
        self.assertEqual(len(notices()), len(set(notices())), "a step said twice")
        self.assertEqual(set(notices()) - set(STEPS_SAID) - {"Reply received, 3 lines"}, set())

    def test_a_reply_of_several_megabytes_is_told_in_pieces_that_add_up(self):
        session = self.start(server_options=("--size", "3000000", "--chunk", "60000",
                                             "--delay", "20"))
        session.wait_for_app()
        window = self.look_up(session)
        response = session.wait_for(Atspi.Role.TEXT, None, window)
        pump(lambda: Atspi.Text.get_character_count(response) == 3000000, 30,
             "the whole reply")
        expected = text_of(response)
        changes = lambda: session.events_of(  # noqa: E731
            "object:text-changed", id="ctlResponse")
        pump(lambda: text_states(changes())[-1:] == [expected], 10,
             "events that add up to the reply")
        self.assertTrue(all(len(e.data) <= 2 * 1024 * 1024 for e in changes()),
                        "a change carries more than a piece")

    def test_choosing_a_server_through_the_menu_marks_it_and_looks_it_up(self):
        reply = os.path.join(REPLIES, "iana-com.txt")
        session = self.start(servers=("127.0.0.9", "127.0.0.1"), reply=reply)
        session.wait_for_app()
        window = session.main_window()
        servers = session.wait_for(Atspi.Role.COMBO_BOX, "Server:", window)
        items = {i.get_name(): i for i in children(children(servers)[0])}
        by_selection = lambda: Atspi.Selection.select_child(  # noqa: E731
            servers, items["127.0.0.9"].get_index_in_parent())
        for name, choose in (("127.0.0.9", by_selection),
                             ("127.0.0.1", lambda: press(items["127.0.0.1"]))):
            with self.subTest(chosen=name):
                before = len(session.events_of("object:selection-changed"))
                choose()
                pump(lambda: Atspi.StateType.SELECTED in states(items[name]),
                     what="%s selected" % name)
                for other in set(items) - {name}:
                    self.assertNotIn(Atspi.StateType.SELECTED, states(items[other]))
                pump(lambda: len(session.events_of("object:selection-changed")) > before,
                     what="selection-changed")
        self.look_up(session)
        response = session.wait_for(Atspi.Role.TEXT, None, window)
        with open(reply, "rb") as data:
            expected = present(data.read())
        pump(lambda: text_of(response) == expected, what="the reply of 127.0.0.1")


class WindowTest(SessionTest):
    def test_alert_posted_from_outside_is_read_and_dismissed(self):
        session = self.start()
        session.wait_for_app()
        session.main_window()
        name = "x_vnd.Zembrik.pid%d" % session.process.pid
        pump(lambda: subprocess.run(["busctl", "--user", "status", name], stdout=subprocess.DEVNULL,
                                    stderr=subprocess.DEVNULL).returncode == 0, what="the bus name")
        subprocess.run(["busctl", "--user", "call", name,
                        "/app", "kit.Messenger", "PostToApplication", "ua{ss}", "123456", "0"],
                       check=True, stdout=subprocess.DEVNULL)
        alert = session.wait_for(Atspi.Role.ALERT, "Zembrik Error")
        pump(lambda: session.events_of("window:create", role=Atspi.Role.ALERT), what="create")
        label = session.wait_for(Atspi.Role.LABEL, None, alert)
        self.assertEqual(label.get_name(), "Zembrik was unable to connect to the whois server!")
        self.assertEqual(text_of(label), label.get_name())
        self.assertEqual(alert.get_description(), "", "the text is said with the label alone")
        button = session.wait_for(Atspi.Role.PUSH_BUTTON, "OK", alert)
        press(button)
        pump(lambda: session.events_of("window:destroy", role=None), what="destroy")
        pump(lambda: not find_all(session.app, Atspi.Role.ALERT), what="the alert gone")
        self.assertIsNone(session.process.poll(), "only the alert closed")

    def test_failed_lookup_shows_its_alert_and_the_program_ends(self):
        session = self.start(servers=("127.0.0.9",))
        session.wait_for_app()
        LookupTest.look_up(self, session)
        alert = session.wait_for(Atspi.Role.ALERT, "Zembrik Error")
        label = session.wait_for(Atspi.Role.LABEL, None, alert)
        self.assertEqual(label.get_name(), "Unable to connect to remote socket!")
        press(session.wait_for(Atspi.Role.PUSH_BUTTON, "OK", alert))
        self.assertEqual(session.process.wait(10), 1)

    def test_add_server_window_adds_and_marks_a_server(self):
        session = self.start()
        session.wait_for_app()
        window = session.main_window()
        servers = session.wait_for(Atspi.Role.COMBO_BOX, "Server:", window)
        add = [i for i in children(children(servers)[0]) if i.get_name() == "Add New Server"][0]
        press(add)
        dialog = session.wait_for(Atspi.Role.FRAME, "Add Server")
        entry = session.wait_for(Atspi.Role.ENTRY, "Input:", dialog)
        Atspi.EditableText.set_text_contents(entry, "127.0.0.5")
        pump(lambda: text_of(entry) == "127.0.0.5", what="the name in the field")
        press(session.wait_for(Atspi.Role.PUSH_BUTTON, "OK", dialog))
        alert = session.wait_for(Atspi.Role.ALERT, "SaveServer Called")
        press(session.wait_for(Atspi.Role.PUSH_BUTTON, "OK", alert))
        pump(lambda: not find_all(session.app, Atspi.Role.FRAME, "Add Server"),
             what="the add-server window gone")
        menu = children(servers)[0]
        item = pump(lambda: ([i for i in children(menu) if i.get_name() == "127.0.0.5"]
                             or [None])[0], what="the new server in the menu")
        pump(lambda: Atspi.StateType.SELECTED in states(item), what="the new server marked")
        self.assertTrue(session.events_of("window:destroy"))


class ReplyCaretTest(SessionTest):
    """The reply's caret, moved by the keys, read by line in characters."""

    def focus_whole_reply(self, session, path):
        """Looks up, waits for all of the reply and gives it the focus."""
        window = LookupTest.look_up(self, session)
        with open(path, "rb") as data:
            expected = present(data.read())
        response = session.wait_for(Atspi.Role.TEXT, None, window)
        pump(lambda: text_of(response) == expected, what="the whole reply")
        subprocess.run(["xdotool", "windowfocus", "--sync", x_window("^Zembrik_x86$")],
                       check=True, timeout=10)
        self.assertTrue(Atspi.Component.grab_focus(response))
        pump(lambda: Atspi.StateType.FOCUSED in states(response), what="the reply focused")
        return response, expected

    def test_keys_move_the_caret_by_line_and_the_line_under_it_reads_as_shown(self):
        path = os.path.join(REPLIES, "fi-latin1-crlf.txt")
        session = self.start(reply=path)
        session.wait_for_app()
        response, expected = self.focus_whole_reply(session, path)
        lines = expected.splitlines(keepends=True)
        starts = [sum(len(line) for line in lines[:i]) for i in range(len(lines) + 1)]

        def caret_after(keys, offset, what):
            x_key(*keys)
            pump(lambda: Atspi.Text.get_caret_offset(response) == offset, what=what)

        def line_at_caret():
            piece = Atspi.Text.get_string_at_offset(
                response, Atspi.Text.get_caret_offset(response), Atspi.TextGranularity.LINE)
            return piece.content, piece.start_offset

        caret_after(["ctrl+Home"], 0, "the caret at the start")
        for line in (1, 2, 3):
            caret_after(["Down"], starts[line], "the caret on line %d" % line)
            self.assertEqual(line_at_caret(), (lines[line], starts[line]))
        caret_after(["Up"], starts[2], "the caret back on line 2")
        caret_after(["shift+Down"], starts[3], "the selection to line 3")
        selection = Atspi.Text.get_selection(response, 0)
        self.assertEqual((selection.start_offset, selection.end_offset), (starts[2], starts[3]))
        caret_after(["End"], starts[3] + len(lines[3].rstrip("\n")), "the caret at the line's end")
        caret_after(["ctrl+End"], len(expected), "the caret at the end")
        moved = [e.detail1 for e in session.events_of("object:text-caret-moved", id="ctlResponse")]
        self.assertEqual(moved[-1], len(expected))
        self.assertIn(starts[1], moved)

        # A caret set in characters lands on the same character of the bytes.
        latin1 = next(i for i, line in enumerate(lines) if any(ord(c) > 0x7F for c in line))
        accented = starts[latin1] + next(i for i, c in enumerate(lines[latin1]) if ord(c) > 0x7F)
        self.assertTrue(Atspi.Text.set_caret_offset(response, accented + 1))
        pump(lambda: Atspi.Text.get_caret_offset(response) == accented + 1,
             what="the caret set past the accented letter")
        caret_after(["Home"], starts[latin1], "the caret at that line's start")


class FocusTest(SessionTest):
    def test_focus_moves_are_told_and_typing_reaches_the_field(self):
        session = self.start()
        session.wait_for_app()
        window = session.main_window()
        entry = session.wait_for(Atspi.Role.ENTRY, "Whois:", window)
        ok = session.wait_for(Atspi.Role.PUSH_BUTTON, "OK", window)
        x_window = subprocess.run(["xdotool", "search", "--name", "^Zembrik_x86$"],
                                  check=True, capture_output=True, text=True).stdout.split()[0]
        subprocess.run(["xdotool", "windowfocus", "--sync", x_window], check=True)
        pump(lambda: session.events_of("window:activate", role=Atspi.Role.FRAME),
             what="the window activated")
        self.assertTrue(Atspi.Component.grab_focus(entry))
        pump(lambda: Atspi.StateType.FOCUSED in states(entry), what="the field focused")

        subprocess.run(["xdotool", "type", "--delay", "20", "abc"], check=True)
        pump(lambda: text_of(entry) == "abc", what="typed text in the field")
        self.assertEqual(text_states(session.events_of("object:text-changed", id="ctlWhois"))[-1],
                         "abc")
        self.assertEqual(Atspi.Text.get_caret_offset(entry), 3)

        subprocess.run(["xdotool", "key", "Tab"], check=True)
        pump(lambda: Atspi.StateType.FOCUSED in states(ok), what="OK focused")
        focus = [(e.id, e.detail1) for e in session.events_of("object:state-changed:focused")]
        self.assertIn(("ctlWhois", 0), focus)
        self.assertEqual(focus[-1], ("ctlOK", 1))

    def test_keys_reach_the_bus_as_a_toolkits_do(self):
        session = self.start()
        session.wait_for_app()
        session.wait_for(Atspi.Role.ENTRY, "Whois:", session.main_window())
        keys = []

        def heard(event, *unused):
            keys.append((event.type, event.event_string, event.hw_code))
            return False
        listener = Atspi.DeviceListener.new(heard)
        kinds = (1 << Atspi.EventType.KEY_PRESSED_EVENT) | (1 << Atspi.EventType.KEY_RELEASED_EVENT)
        Atspi.register_keystroke_listener(listener, None, 0, kinds,
                                          Atspi.KeyListenerSyncType.NOSYNC)
        self.addCleanup(Atspi.deregister_keystroke_listener, listener, None, 0, kinds)
        subprocess.run(["xdotool", "windowfocus", "--sync", x_window("^Zembrik_x86$")],
                       check=True, timeout=10)
        x_key("a", "b", "Tab", "KP_Add")  # KP_Add types "+"
        pressed = lambda: [k[1] for k in keys  # noqa: E731
                           if k[0] == Atspi.EventType.KEY_PRESSED_EVENT]
        pump(lambda: pressed()[-4:] == ["a", "b", "Tab", "+"], what="the keys heard")
        released = [k[1] for k in keys if k[0] == Atspi.EventType.KEY_RELEASED_EVENT]
        self.assertIn("Tab", released)
        self.assertTrue(all(k[2] > 0 for k in keys), "a key without its keycode")

    def test_keys_a_screen_reader_takes_stay_with_it_and_the_rest_arrive_in_order(self):
        session = self.start()
        session.wait_for_app()
        entry = session.wait_for(Atspi.Role.ENTRY, "Whois:", session.main_window())
        heard = []

        # As Orca does: asked before the program, and the keys it takes go no further.
        def take_q(event, *unused):
            heard.append((event.type, event.event_string))
            return event.event_string == "q"
        listener = Atspi.DeviceListener.new(take_q)
        kinds = (1 << Atspi.EventType.KEY_PRESSED_EVENT) | (1 << Atspi.EventType.KEY_RELEASED_EVENT)
        sync = Atspi.KeyListenerSyncType.SYNCHRONOUS | Atspi.KeyListenerSyncType.CANCONSUME
        for modifiers in (0, 1):  # none, Shift
            Atspi.register_keystroke_listener(listener, None, modifiers, kinds, sync)
            self.addCleanup(Atspi.deregister_keystroke_listener, listener, None, modifiers,
                            kinds)
        subprocess.run(["xdotool", "windowfocus", "--sync", x_window("^Zembrik_x86$")],
                       check=True, timeout=10)
        self.assertTrue(Atspi.Component.grab_focus(entry))
        pump(lambda: Atspi.StateType.FOCUSED in states(entry), what="the field focused")

        def run(*command):
            """Runs xdotool while answering the registry: the listener is asked meanwhile."""
            process = subprocess.Popen(["xdotool"] + list(command))
            pump(lambda: process.poll() is not None, timeout=60, what="xdotool to finish")
            self.assertEqual(process.returncode, 0)

        # The X server repeats only the keys held on purpose, then after 30 ms, 50 times a
        # second; a busy machine that is slow to release a typed key repeats nothing.
        repeat = {False: ["r", "off"], True: ["r", "on", "r", "rate", "30", "50"]}
        self.addCleanup(subprocess.run, ["xset", "r", "on", "r", "rate"], timeout=10)
        held = ["keydown", "x", "sleep", "0.5", "keyup", "x"]
        typed = "".join("quick brown fox Jumps %03d, " % i for i in range(8))[:200]
        cases = [  # what, xdotool's arguments, repeating, what the field then holds (a pattern)
            ("fast typing", ["type", "--delay", "5", typed], False,
             re.escape(typed.replace("q", ""))),
            ("a held key repeats", held, True, "xx+"),
            ("a taken key held down", [a.replace("x", "q") for a in held], True, ""),
            ("modifiers alone", ["key", "shift", "ctrl", "alt", "super"], False, ""),
            ("shifted and taken mixed", ["key", "a", "shift+q", "q", "shift+b", "c"], False,
             "aQBc"),
        ]
        for what, command, repeating, expected in cases:
            with self.subTest(what):
                subprocess.run(["xset"] + repeat[repeating], check=True, timeout=10)
                Atspi.EditableText.set_text_contents(entry, "")
                pump(lambda: text_of(entry) == "", what="the field emptied")
                del heard[:]
                # "." last: once it is in, every key before it has been handled.
                run(*command)
                run("key", "period")
                pump(lambda: text_of(entry).endswith("."), what="the last key in the field")
                self.assertRegex(text_of(entry), "^%s\\.$" % expected)
                if any("q" in argument for argument in command):
                    self.assertIn((Atspi.EventType.KEY_PRESSED_EVENT, "q"), heard,
                                  "the listener never heard the key it takes")

    def test_keys_go_on_when_the_screen_reader_does_not_answer(self):
        session = self.start()
        session.wait_for_app()
        entry = session.wait_for(Atspi.Role.ENTRY, "Whois:", session.main_window())

        def stuck(event, *unused):
            if event.event_string == "s":
                time.sleep(2)  # a screen reader that hangs on this key
            return False
        listener = Atspi.DeviceListener.new(stuck)
        kinds = 1 << Atspi.EventType.KEY_PRESSED_EVENT
        sync = Atspi.KeyListenerSyncType.SYNCHRONOUS | Atspi.KeyListenerSyncType.CANCONSUME
        Atspi.register_keystroke_listener(listener, None, 0, kinds, sync)
        subprocess.run(["xdotool", "windowfocus", "--sync", x_window("^Zembrik_x86$")],
                       check=True, timeout=10)
        self.assertTrue(Atspi.Component.grab_focus(entry))
        pump(lambda: Atspi.StateType.FOCUSED in states(entry), what="the field focused")
        typing = subprocess.Popen(["xdotool", "type", "--delay", "20", "stuck"])
        pump(lambda: typing.poll() is not None, timeout=60, what="xdotool to finish")
        # The first key's answer comes too late: it goes on all the same, and so do the
        # keys behind it, in order.
        pump(lambda: text_of(entry) == "stuck", timeout=30, what="every key in the field")
        Atspi.deregister_keystroke_listener(listener, None, 0, kinds)

    def test_the_open_pop_up_tells_its_chosen_item_as_focused(self):
        session = self.start(servers=("127.0.0.1", "127.0.0.2"))
        session.wait_for_app()
        servers = session.wait_for(Atspi.Role.COMBO_BOX, "Server:", session.main_window())
        subprocess.run(["xdotool", "windowfocus", "--sync", x_window("^Zembrik_x86$")],
                       check=True, timeout=10)
        self.assertTrue(Atspi.Component.grab_focus(servers))
        pump(lambda: Atspi.StateType.FOCUSED in states(servers), what="the menu field focused")
        focused = lambda: [(e.name, e.detail1) for e in session.events_of(  # noqa: E731
            "object:state-changed:focused", role=Atspi.Role.RADIO_MENU_ITEM)]
        marked = [i.get_name() for i in children(children(servers)[0])
                  if Atspi.StateType.SELECTED in states(i)][0]
        other = ({"127.0.0.1", "127.0.0.2"} - {marked}).pop()
        x_key("space")
        pump(lambda: (marked, 1) in focused(), what="the marked item focused")
        self.assertIn(Atspi.StateType.EXPANDED, states(servers))
        item = [i for i in children(children(servers)[0]) if i.get_name() == marked][0]
        self.assertIn(Atspi.StateType.SHOWING, states(item))
        x_key("Down" if other > marked else "Up")
        pump(lambda: focused()[-2:] == [(marked, 0), (other, 1)], what="the next item focused")
        x_key("Escape")
        pump(lambda: Atspi.StateType.EXPANDED not in states(servers), what="the pop-up closed")
        pump(lambda: [(e.id, e.detail1) for e in session.events_of(
            "object:state-changed:focused")][-1:] == [("ctlServer", 1)],
            what="the field focused again")

    def test_the_window_focused_before_accessibility_came_on_is_told_active_and_focused(self):
        session = self.start(accessible=False)
        subprocess.run(["xdotool", "windowfocus", "--sync", x_window("^Zembrik_x86$")],
                       check=True, timeout=10)
        set_accessibility(True)
        session.wait_for_app()
        pump(lambda: session.events_of("window:activate", role=Atspi.Role.FRAME),
             what="the window told active")
        pump(lambda: [(e.id, e.detail1) for e in session.events_of(
            "object:state-changed:focused")][-1:] == [("ctlWhois", 1)],
            what="the query field told focused")

    def test_focus_is_told_after_a_pop_up_that_was_open_when_accessibility_came_on(self):
        session = self.start(accessible=False)
        subprocess.run(["xdotool", "windowfocus", "--sync", x_window("^Zembrik_x86$")],
                       check=True, timeout=10)
        before = x_windows_shown()
        x_key("Tab", "Tab", "space")  # from the query field past OK to the server menu
        pump(lambda: len(x_windows_shown() - before) == 1, what="the server pop-up open")

        set_accessibility(True)
        session.wait_for_app()
        session.wait_for(Atspi.Role.COMBO_BOX, "Server:", session.main_window())
        x_key("Escape")
        pump(lambda: x_windows_shown() == before, what="the pop-up closed")

        x_key("Tab")
        focused = lambda: [(e.id, e.detail1)  # noqa: E731
                           for e in session.events_of("object:state-changed:focused")]
        pump(lambda: focused()[-1:] == [("ctlResponse", 1)], what="the reply told focused")


class ContextMenuTest(SessionTest):
    """The reply's context menu: a menu of the reply while it is open."""

    REPLY = "fi-latin1-crlf.txt"

    def open_menu(self, session):
        response, _ = ReplyCaretTest.focus_whole_reply(self, session,
                                                       os.path.join(REPLIES, self.REPLY))
        x_key("shift+F10")
        menu = pump(lambda: (find_all(response, Atspi.Role.MENU) or [None])[0],
                    what="the context menu on the bus")
        # Nothing is chosen in it yet: the menu itself has the focus.
        pump(lambda: Atspi.StateType.FOCUSED in states(menu), what="the menu focused")
        return response, menu

    def test_its_items_are_told_with_their_states_and_the_chosen_one_focused(self):
        session = self.start(reply=os.path.join(REPLIES, self.REPLY))
        session.wait_for_app()
        response, menu = self.open_menu(session)
        items = children(menu)
        rows = [(i.get_role(), i.get_name()) for i in items]
        self.assertEqual(rows[:5], [(Atspi.Role.MENU_ITEM, "Copy"),
                                    (Atspi.Role.MENU_ITEM, "Select All"),
                                    (Atspi.Role.MENU_ITEM, "Save Reply As\u2026"),
                                    (Atspi.Role.MENU_ITEM, "Open in Window"),
                                    (Atspi.Role.SEPARATOR, "")])
        self.assertIn((Atspi.Role.MENU_ITEM, "Stop Lookup"), rows[5:])
        enabled = {i.get_name(): Atspi.StateType.ENABLED in states(i)
                   and Atspi.StateType.SENSITIVE in states(i) for i in items}
        # Nothing is selected, and the lookup is over.
        self.assertEqual((enabled["Copy"], enabled["Select All"], enabled["Stop Lookup"]),
                         (False, True, False))
        self.assertIn(Atspi.StateType.SHOWING, states(items[1]))
        self.assertEqual(Atspi.Action.get_key_binding(items[1], 0), ";;<Control>a")
        # The bridge answers before acting: that the dimmed Copy chose nothing shows in
        # Select All, pressed later, still finding the menu open.
        press(items[0])

        focused = lambda: [(e.name, e.detail1) for e in session.events_of(  # noqa: E731
            "object:state-changed:focused", role=Atspi.Role.MENU_ITEM)]
        x_key("Down")  # past the dimmed Copy
        pump(lambda: focused()[-1:] == [("Select All", 1)], what="Select All focused")
        self.assertIn(Atspi.StateType.FOCUSED, states(items[1]))
        self.assertNotIn(Atspi.StateType.FOCUSED, states(menu))

        self.assertTrue(press(items[1]))
        pump(lambda: not find_all(response, Atspi.Role.MENU), what="the menu gone")
        pump(lambda: Atspi.Text.get_n_selections(response) == 1, what="all of it selected")
        selection = Atspi.Text.get_selection(response, 0)
        self.assertEqual((selection.start_offset, selection.end_offset),
                         (0, Atspi.Text.get_character_count(response)))
        pump(lambda: [(e.id, e.detail1) for e in session.events_of(
            "object:state-changed:focused")][-1:] == [("ctlResponse", 1)],
            what="the reply focused again")

    def test_a_shortcut_closes_it_acts_once_and_reaches_the_bus_once(self):
        session = self.start(reply=os.path.join(REPLIES, self.REPLY))
        session.wait_for_app()
        response, menu = self.open_menu(session)
        keys = []
        listener = Atspi.DeviceListener.new(
            lambda event, *unused: keys.append(event.event_string) and False)
        kinds = 1 << Atspi.EventType.KEY_PRESSED_EVENT
        for modifiers in (0, 1 << Atspi.ModifierType.CONTROL):  # each is heard alone
            Atspi.register_keystroke_listener(listener, None, modifiers, kinds,
                                              Atspi.KeyListenerSyncType.NOSYNC)
            self.addCleanup(Atspi.deregister_keystroke_listener, listener, None, modifiers,
                            kinds)
        x_key("ctrl+a")
        pump(lambda: not find_all(response, Atspi.Role.MENU), what="the menu gone")
        pump(lambda: Atspi.Text.get_n_selections(response) == 1, what="all of it selected")
        x_key("Right")  # heard after any second telling of the shortcut
        pump(lambda: "Right" in keys, what="the key after the shortcut heard")
        self.assertEqual(keys.count("a"), 1, "keys heard: %r" % keys)

    def test_escape_closes_it_choosing_nothing(self):
        session = self.start(reply=os.path.join(REPLIES, self.REPLY))
        session.wait_for_app()
        response, menu = self.open_menu(session)
        x_key("Down", "Escape")
        pump(lambda: not find_all(response, Atspi.Role.MENU), what="the menu gone")
        self.assertEqual(Atspi.Text.get_n_selections(response), 0)


class FindTest(SessionTest):
    REPLY = "domain: example.com\nstatus: active\nstatus: ok\nregistrar: Example\n"

    def test_the_find_bar_is_an_entry_whose_count_is_announced(self):
        session = self.start(server_options=("--text", self.REPLY))
        session.wait_for_app()
        window = LookupTest.look_up(self, session)
        response = session.wait_for(Atspi.Role.TEXT, None, window)
        pump(lambda: text_of(response) == self.REPLY, what="the reply")
        subprocess.run(["xdotool", "windowfocus", "--sync", x_window("^Zembrik_x86$")],
                       check=True, timeout=10)
        self.assertTrue(Atspi.Component.grab_focus(response))
        pump(lambda: Atspi.StateType.FOCUSED in states(response), what="the reply focused")

        x_key("ctrl+f")
        field = session.wait_for(Atspi.Role.ENTRY, "Find", window)
        self.assertEqual(field.get_accessible_id(), "find")
        self.assertEqual(fresh(field.get_parent()).get_accessible_id(), "ctlResponse")
        for state in (Atspi.StateType.EDITABLE, Atspi.StateType.FOCUSABLE,
                      Atspi.StateType.SINGLE_LINE):
            self.assertIn(state, states(field), state.value_nick)
        pump(lambda: Atspi.StateType.FOCUSED in states(field), what="the find field focused")
        focus = [(e.id, e.detail1) for e in session.events_of("object:state-changed:focused")]
        self.assertEqual(focus[-1], ("find", 1))
        count = [node for node in find_all(window, Atspi.Role.STATUS_BAR)
                 if node.get_accessible_id() == "findCount"][0]

        notices = lambda: [e.name for e in session.events_of(  # noqa: E731
            "object:state-changed:showing", role=Atspi.Role.NOTIFICATION) if e.detail1]
        cases = [  # what, keys, the field's text, the count then
            ("a needle typed", ["s", "t", "a", "t", "u", "s"], "status", "1 of 2"),
            ("the next match", ["Return"], "status", "2 of 2"),
            ("round to the first", ["Return"], "status", "1 of 2"),
            ("nothing found", ["ctrl+a", "z", "z"], "zz", "No matches"),
        ]
        for what, keys, needle, said in cases:
            with self.subTest(what):
                x_key(*keys)
                pump(lambda: text_of(field) == needle, what="%r in the find field" % needle)
                pump(lambda: fresh(count).get_name() == said and text_of(count) == said,
                     what="the count %r" % said)
                pump(lambda: notices()[-1:] == [said], what="%r announced" % said)

        x_key("Escape")
        pump(lambda: not find_all(window, Atspi.Role.ENTRY, "Find"), what="the find bar gone")
        pump(lambda: Atspi.StateType.FOCUSED in states(response), what="the reply focused again")
        self.assertEqual(find_all(window, Atspi.Role.STATUS_BAR, said), [])


class SaveTest(SessionTest):
    """Save Reply As through the chooser users get (GTK's, which FLTK loads when it is
    installed), with accessibility on: the chooser runs GLib's default main context on
    the display thread while the accessibility module runs its own."""

    def test_save_reply_as_through_the_desktops_chooser(self):
        reply = os.path.join(REPLIES, "fi-latin1-crlf.txt")
        with open(reply, "rb") as data:
            expected = data.read()
        # Without modules, and with the ones Debian's X sessions load into every GTK 2
        # program (GTK_MODULES from /etc/X11/Xsession.d/90atk-adaptor).
        for modules in ("", "gail:atk-bridge"):
            with self.subTest(gtk_modules=modules):
                home = tempfile.TemporaryDirectory()
                self.addCleanup(home.cleanup)
                session = self.start(reply=reply, home=home.name,
                                     environment={"GTK_MODULES": modules})
                try:
                    self.save_through_chooser(session, home.name, expected)
                finally:
                    session.close()

    def save_through_chooser(self, session, home, expected):
        session.wait_for_app()
        window = LookupTest.look_up(self, session)
        response = session.wait_for(Atspi.Role.TEXT, None, window)
        pump(lambda: Atspi.Text.get_character_count(response) > 0, what="the reply")
        self.assertTrue(Atspi.Component.grab_focus(response))
        pump(lambda: Atspi.StateType.FOCUSED in states(response), what="the reply focused")
        subprocess.run(["xdotool", "windowfocus", "--sync", x_window("^Zembrik_x86$")],
                       check=True, timeout=10)
        x_key("ctrl+s")
        chooser = x_window("^Save Reply As$")
        self.assertIn("libgtk-x11-2.0", session.mapped_libraries(), "not GTK's chooser")
        subprocess.run(["xdotool", "windowfocus", "--sync", chooser], check=True, timeout=10)
        x_key("ctrl+a")
        subprocess.run(["xdotool", "type", "--delay", "20", "saved.txt"], check=True,
                       timeout=10)
        x_key("Return")
        path = os.path.join(home, "saved.txt")
        pump(lambda: os.path.exists(path) and open(path, "rb").read() == expected,
             what="the reply saved as %s" % path)
        # The program goes on: its tree still answers, as its own toolkit, and it quits
        # as usual.
        self.assertEqual(fresh(window).get_name(), "Zembrik_x86")
        self.assertEqual(fresh(session.app).get_toolkit_name(), "Zembrik-kit")
        self.assertIsNone(session.process.poll(), "Zembrik ended")
        session.process.send_signal(signal.SIGTERM)
        self.assertEqual(session.process.wait(10), 0)


class NotUtf8Test(SessionTest):
    """Strings that are not UTF-8 reach a screen reader as the views draw them (other
    bytes as Latin-1); the bus would refuse them as they are, and end the program."""

    SERVERS = (b"caf\xe9.example", b"\x80lone.example", b"cut\xe2\x82.example",
               b"over\xc0\xaf.example", b"sur\xed\xa0\x80.example", b"euro\xe2\x82\xac.example")

    def test_server_names_read_as_shown_and_can_be_chosen(self):
        session = self.start(servers=self.SERVERS)
        session.wait_for_app()
        servers = session.wait_for(Atspi.Role.COMBO_BOX, "Server:", session.main_window())
        items = {i.get_name(): i for i in children(children(servers)[0])
                 if i.get_role() == Atspi.Role.RADIO_MENU_ITEM}
        shown = [present(name) for name in self.SERVERS]
        self.assertEqual(set(items) - {"Add New Server", "RDAP"}, set(shown))
        for name in shown:
            with self.subTest(server=name):
                press(items[name])
                pump(lambda: Atspi.StateType.SELECTED in states(items[name]),
                     what="%r chosen" % name)
        self.assertIsNone(session.process.poll(), "Zembrik ended")

    def test_every_kind_of_string_reads_as_shown(self):
        session = self.start(program=os.path.join(BUILD, "tests", "not_utf8_program"))
        app = session.wait_for_app()
        self.assertEqual(app.get_name(), present(b"Caf\xe9"))
        window = session.wait_for(Atspi.Role.FRAME, present(b"Fen\xeatre \xff"))
        alert = session.wait_for(Atspi.Role.ALERT, present(b"Alerte \xe9"))
        cases = [  # role, where, name, accessible id
            (Atspi.Role.ENTRY, window, b"Nom\xe9:", b"ctlNom\xe9"),
            (Atspi.Role.PUSH_BUTTON, window, b"D'accord\xa0\xff", b"ctlOK"),
            (Atspi.Role.COMBO_BOX, window, b"Serveur\xe9:", b"ctlServer"),
            (Atspi.Role.MENU, window, b"Men\xfc", b""),
            (Atspi.Role.RADIO_MENU_ITEM, window, b"caf\xe9.example", b""),
            (Atspi.Role.RADIO_MENU_ITEM, window, b"cut\xe2\x82.example", b""),
            (Atspi.Role.STATUS_BAR, window, b"\xe9tat", b"ctlStatus"),
            (Atspi.Role.LABEL, alert, b"Texte \xe9", b""),
            (Atspi.Role.PUSH_BUTTON, alert, b"D'accord\xe9", b""),
        ]
        for role, root, name, id in cases:
            with self.subTest(role=role.value_nick, name=name):
                node = session.wait_for(role, present(name), root)
                self.assertEqual(node.get_accessible_id(), present(id))
        self.assertEqual(text_of(session.wait_for(Atspi.Role.LABEL, None, alert)),
                         present(b"Texte \xe9"))
        self.assertEqual(text_of(session.wait_for(Atspi.Role.STATUS_BAR, None, window)),
                         present(b"\xe9tat"))

        # A field's text, its caret and edits are in characters of what it shows.
        entry = session.wait_for(Atspi.Role.ENTRY, None, window)
        self.assertEqual(text_of(entry), present(b"r\xe9sum\xe9"))
        Atspi.EditableText.insert_text(entry, 2, "X", 1)
        pump(lambda: text_of(entry) == present(b"r\xe9Xsum\xe9"), what="X after the \xe9")
        for offset in (2, 4, 7):
            with self.subTest(caret=offset):
                Atspi.Text.set_caret_offset(entry, offset)
                pump(lambda: Atspi.Text.get_caret_offset(entry) == offset,
                     what="the caret at %d" % offset)
        self.assertIsNone(session.process.poll(), "the program ended")


def main():
    global BUILD, REPLIES
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--replies", required=True)
    options, rest = parser.parse_known_args()
    BUILD, REPLIES = options.build, options.replies
    # "ignore": PyGObject calls libatspi's get_action_name deprecated, with no successor here.
    result = unittest.main(argv=[sys.argv[0]] + rest, exit=False, verbosity=2,
                           warnings="ignore").result
    if result.wasSuccessful() and len(result.skipped) == result.testsRun:
        sys.exit(77)
    sys.exit(0 if result.wasSuccessful() else 1)


if __name__ == "__main__":
    main()
