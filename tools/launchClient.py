#!/usr/bin/env python3
"""Starts the client against the stand-in servers of tools/ on this machine,
or against real servers named on the command line, and makes sure that no
server it started outlives the client.

Usage: launchClient.py --root DATA-ROOT --client PROGRAM --state DIR
                       [--server HOST:PORT] [--chat HOST:PORT] [--update HOST:PORT]
                       [CLIENT-ARGUMENT ...]

Without --server, the stand-in game server (TLS, with its demonstration
account: any user name and password logs in), chat server and update server
are started on free ports of 127.0.0.1; --server names a real game server
(its TLS port) and starts nothing local, --chat and --update name a real chat
or update server in place of the stand-in. The game server's certificate is
signed by a certificate authority made on the first run and kept in DIR
(ca.pem, with its key); the client trusts it through the setting
"matchserver::cafile". Each run has a folder of its own, DIR/runs/run-*/
(the newest RUNS_KEPT are kept): the stand-ins' event logs go to its logs/,
and DIR/logs names the logs of the run started last.

Runs at the same time on one data root stay apart: each client is given a
preferences file of its own (vexa/system/runs/run-<launcher's pid>-*.xml in the data root,
named by the client's "preferences=" argument): the player's preferences
(vexa/system/preferences.xml) with the run's endpoints and
"overridenetsettings", which keeps them from being reset to the shipped
defaults. A real server that is not named keeps the endpoint of the shipped
defaults. When the client has ended, what it saved there goes back into the
player's file, but for the endpoints, the CA file and "overridenetsettings",
which keep the player's own values: the player's file never points at a
run's servers. (The file of a launcher killed outright stays until the next
launcher starts and removes it.) The defaults files are never written.

The client runs in the data root with the remaining arguments. When it ends
(or crashes), on Ctrl+C and on SIGTERM or SIGHUP, the servers are stopped;
should this launcher itself be killed, the kernel ends the servers and the
client (they ask for SIGTERM at their parent's death). Exits with the
client's status.
"""

import ctypes
import fcntl
import os
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import xml.etree.ElementTree as ElementTree

TOOLS = os.path.dirname(os.path.abspath(__file__))
PREFERENCES = os.path.join("vexa", "system", "preferences.xml")
RUN_PREFERENCES = os.path.join("vexa", "system", "runs")
RUNS_KEPT = 5
# The settings a run points at its servers; the player's own values stay in
# the player's file.
NETWORK_SETTINGS = [("matchserver", leaf) for leaf in ("ip", "port", "sslport", "hpport",
                                                        "cafile")] + \
    [("chatserver", "ip"), ("chatserver", "port"), ("updateserver", "ip"),
     ("updateserver", "port"), (None, "overridenetsettings")]
DEFAULTS = os.path.join("vexa", "system", "defaults", "preferences_default.xml")
START_TIMEOUT = 20.0
STOP_TIMEOUT = 5.0
PR_SET_PDEATHSIG = 1


def fail(message):
    sys.exit("launchClient: " + message)


# --- the command line ----------------------------------------------------------------


def endpoint(text, option):
    """HOST:PORT as (host, port); anything else ends the launcher."""
    host, _, port = text.rpartition(":")
    if not host or not port.isdigit() or not 0 < int(port) < 65536 or any(
            c.isspace() or c in "<>&\"'" for c in host):
        fail("%s takes HOST:PORT, not %r" % (option, text))
    return host, int(port)


def parse_arguments(argv):
    """The launcher's options, and the arguments left for the client."""
    options = {"--root": None, "--client": None, "--state": None,
               "--server": None, "--chat": None, "--update": None}
    rest = []
    at = 0
    while at < len(argv):
        name, equals, value = argv[at].partition("=")
        if name in options and not equals:
            if at + 1 >= len(argv):
                fail(name + " needs a value")
            value = argv[at + 1]
            at += 1
        if name in options:
            options[name] = value
        else:
            rest.append(argv[at])
        at += 1
    for required in ("--root", "--client", "--state"):
        if not options[required]:
            fail(required + " is missing")
    for name in ("--server", "--chat", "--update"):
        if options[name]:
            options[name] = endpoint(options[name], name)
    return options, rest


# --- the certificate authority ---------------------------------------------------------


def openssl(*args, cwd):
    result = subprocess.run(["openssl", *args], cwd=cwd, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE, text=True)
    if result.returncode != 0:
        fail("openssl %s failed: %s" % (args[0], result.stderr.strip()))


def certificate_is_good(folder):
    """The server certificate exists, is signed by our authority and is
    valid for at least another day."""
    if not all(os.path.exists(os.path.join(folder, name))
               for name in ("ca.pem", "ca.key", "server.pem", "server.key")):
        return False
    verify = subprocess.run(["openssl", "verify", "-CAfile", "ca.pem", "server.pem"], cwd=folder,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    fresh = subprocess.run(["openssl", "x509", "-checkend", "86400", "-noout", "-in",
                            "server.pem"], cwd=folder, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
    return verify.returncode == 0 and fresh.returncode == 0


def make_certificates(folder):
    """A certificate authority made once (kept while it lasts), and a server
    certificate it signs for localhost and 127.0.0.1. The keys are readable
    by their owner only."""
    if shutil.which("openssl") is None:
        fail("the openssl tool is missing (tools/installDeps.sh installs it)")
    os.makedirs(folder, exist_ok=True)
    # Runs started together make them once.
    with locked(os.path.join(folder, "ca.lock")):
        if not certificate_is_good(folder):
            make_certificate_files(folder)


def make_certificate_files(folder):
    key = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    old_mask = os.umask(0o077)
    try:
        ca_fresh = subprocess.run(["openssl", "x509", "-checkend", "86400", "-noout", "-in",
                                   "ca.pem"], cwd=folder, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL).returncode == 0
        if not (ca_fresh and os.path.exists(os.path.join(folder, "ca.key"))):
            openssl("req", "-x509", *key, "-keyout", "ca.key", "-out", "ca.pem", "-days", "3650",
                    "-subj", "/CN=Thaumarchs local servers CA",
                    "-addext", "basicConstraints=critical,CA:TRUE",
                    "-addext", "keyUsage=critical,keyCertSign,cRLSign", cwd=folder)
        with open(os.path.join(folder, "server.ext"), "w") as extensions:
            extensions.write("subjectAltName=DNS:localhost,IP:127.0.0.1\n"
                             "extendedKeyUsage=serverAuth\n")
        openssl("req", *key, "-keyout", "server.key", "-out", "server.csr",
                "-subj", "/CN=localhost", cwd=folder)
        openssl("x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
                "-CAcreateserial", "-days", "825", "-extfile", "server.ext", "-out", "server.pem",
                cwd=folder)
    finally:
        os.umask(old_mask)


class locked:
    """An exclusive lock on a lock file, held for a with block (runs at the
    same time take turns)."""

    def __init__(self, path):
        self.path = path
        self.file = None

    def __enter__(self):
        self.file = open(self.path, "a")
        fcntl.flock(self.file, fcntl.LOCK_EX)
        return self

    def __exit__(self, *exception):
        fcntl.flock(self.file, fcntl.LOCK_UN)
        self.file.close()


# --- the run's folder ----------------------------------------------------------------------


def make_run_folder(state):
    """A new folder of this run under state/runs/, with state/logs naming its
    logs; the oldest runs' folders beyond RUNS_KEPT go."""
    runs = os.path.join(state, "runs")
    os.makedirs(runs, exist_ok=True)
    run = tempfile.mkdtemp(prefix="run-", dir=runs)
    os.makedirs(os.path.join(run, "logs"))
    with locked(os.path.join(state, "runs.lock")):
        latest = os.path.join(state, "logs")
        if os.path.isdir(latest) and not os.path.islink(latest):
            shutil.rmtree(latest)  # the logs of a launcher that kept one folder
        link = latest + ".new"
        if os.path.lexists(link):
            os.remove(link)
        os.symlink(os.path.join("runs", os.path.basename(run), "logs"), link)
        os.replace(link, latest)
        folders = sorted((os.path.join(runs, name) for name in os.listdir(runs)
                          if name.startswith("run-")), key=os.path.getmtime)
        for old in folders[:-RUNS_KEPT]:
            if old != run:
                shutil.rmtree(old, ignore_errors=True)
    return run


# --- the servers ---------------------------------------------------------------------------


# Looked up before any child is forked: the child only calls it.
_prctl = ctypes.CDLL(None, use_errno=True).prctl


def ask_for_sigterm_at_parent_death(parent):
    """Run in the child before it starts: the kernel sends it SIGTERM when
    the launcher dies, however that happens."""
    def prepare():
        _prctl(PR_SET_PDEATHSIG, int(signal.SIGTERM))
        if os.getppid() != parent:  # the launcher died before the request took
            os._exit(1)
    return prepare


class Server:
    """A stand-in server process: its first output line says where it
    listens, the rest goes to its log. Its standard input stays open as long
    as the launcher lives (the stand-ins end when it closes)."""

    def __init__(self, name, command, log_folder):
        self.name = name
        self.log_path = os.path.join(log_folder, name + ".log")
        log = open(self.log_path, "w")
        self.process = subprocess.Popen(
            command, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=log,
            start_new_session=True, preexec_fn=ask_for_sigterm_at_parent_death(os.getpid()))
        self.log = log
        self.copier = None

    def read_first_line(self):
        """The words of the first line of output, read within the start-up
        deadline."""
        deadline = time.monotonic() + START_TIMEOUT
        line = b""
        out = self.process.stdout
        while not line.endswith(b"\n"):
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([out], [], [], left)[0]:
                raise RuntimeError("the %s did not start in time" % self.name)
            chunk = os.read(out.fileno(), 1)
            if not chunk:
                raise RuntimeError("the %s ended at start-up (see %s)" %
                                   (self.name, self.log_path))
            line += chunk
        self.log.write(line.decode("utf-8", "replace"))
        self.log.flush()
        return line.decode("utf-8", "replace").split()

    def copy_output(self):
        """Copies the rest of the output to the log as it comes."""
        def copy():
            for line in iter(self.process.stdout.readline, b""):
                self.log.write(line.decode("utf-8", "replace"))
                self.log.flush()
        self.copier = threading.Thread(target=copy, daemon=True)
        self.copier.start()

    def close_input(self):
        """The stand-ins that read their input end when it closes."""
        try:
            self.process.stdin.close()
        except OSError:
            pass

    def stop(self):
        """Waits a moment after close_input, then SIGTERM to its process
        group, then SIGKILL."""
        self.close_input()
        for sig, wait in ((None, 0.5), (signal.SIGTERM, STOP_TIMEOUT), (signal.SIGKILL, None)):
            if self.process.poll() is not None:
                break
            if sig is not None:
                try:
                    os.killpg(self.process.pid, sig)
                except ProcessLookupError:
                    break
            try:
                self.process.wait(wait)
            except subprocess.TimeoutExpired:
                continue
        if self.copier:
            self.copier.join(1.0)
        self.log.close()


def python():
    """Debian's interpreter when it is there (the one the project installs)."""
    return "/usr/bin/python3" if os.access("/usr/bin/python3", os.X_OK) else sys.executable


def start_servers(options, state, run, servers):
    """Starts the stand-ins that no real server replaces, all at once (each
    is on the list before it is waited for), their logs and files in the
    run's folder; returns the endpoints the client is to use, by setting
    group."""
    logs = os.path.join(run, "logs")
    local_game = not options["--server"]
    # name, command after the interpreter, the first line's words as settings
    wanted = []
    if local_game:
        make_certificates(state)
        ca = os.path.join(state, "ca.pem")
        wanted.append(("gameserver", [
            os.path.join(TOOLS, "standInGameServer", "gameserver.py"),
            "--cert", os.path.join(state, "server.pem"),
            "--key", os.path.join(state, "server.key"), "--account"],
            lambda words: words[0] == "READY" and len(words) == 3 and ("matchserver", {
                "ip": "127.0.0.1", "port": words[1], "sslport": words[1], "hpport": words[2],
                "cafile": ca})))
    if local_game and not options["--update"]:
        served = os.path.join(run, "update")
        os.makedirs(served, exist_ok=True)
        with open(os.path.join(served, "autoUpdate"), "w") as answer:
            answer.write("0")  # nothing to fetch
        wanted.append(("updateserver", [
            os.path.join(TOOLS, "standInUpdateServer", "updateServer.py"), served],
            lambda words: len(words) == 1 and ("updateserver", {
                "ip": "127.0.0.1", "port": words[0]})))
    if local_game and not options["--chat"]:
        wanted.append(("chatserver", [
            os.path.join(TOOLS, "standInChatServer", "chatserver.py"),
            os.path.join(TOOLS, "standInChatServer", "demoWorld.json")],
            lambda words: words[0] == "PORT" and len(words) == 2 and ("chatserver", {
                "ip": "127.0.0.1", "port": words[1]})))
    for name, command, _ in wanted:
        servers.append(Server(name, [python(), "-u", *command], logs))
    endpoints = {}
    for server, (name, _, settings) in zip(servers, wanted):
        words = server.read_first_line()
        found = bool(words) and settings(words)
        if not found or not all(port.isdigit() for key, port in found[1].items()
                                if key.endswith("port")):
            raise RuntimeError("the %s said %r" % (name, " ".join(words)))
        endpoints[found[0]] = found[1]
    for server in servers:
        server.copy_output()
    return endpoints


# --- the preferences --------------------------------------------------------------------


def read_settings(path):
    """The preference file's tree, comments kept; None when it is missing or
    not a readable preference file."""
    try:
        parser = ElementTree.XMLParser(target=ElementTree.TreeBuilder(insert_comments=True))
        tree = ElementTree.parse(path, parser)
    except (OSError, ElementTree.ParseError):
        return None
    return tree if tree.getroot().tag == "settings" else None


def set_setting(settings, group, leaf, value):
    """Sets group::leaf (or the direct leaf when group is None), making the
    elements that are missing."""
    parent = settings
    if group is not None:
        parent = settings.find(group)
        if parent is None:
            parent = ElementTree.SubElement(settings, group)
    element = parent.find(leaf)
    if element is None:
        element = ElementTree.SubElement(parent, leaf)
    element.text = value


def get_setting(settings, group, leaf):
    """The element of group::leaf (or of the direct leaf), or None."""
    return settings.find(leaf if group is None else group + "/" + leaf)


def write_tree(tree, path):
    """Writes a preference tree whole (the file is replaced at once)."""
    ElementTree.indent(tree, "    ")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path + ".new", "w", encoding="utf-8") as out:
        out.write('<?xml version="1.0" encoding="UTF-8"?>\n')
        tree.write(out, encoding="unicode")
        out.write("\n")
    os.replace(path + ".new", path)


def make_run_preferences(root):
    """A new preferences file of this run in the data root, named with the
    launcher's process id; its path as the client names it (relative to the
    data root). The files of launchers that no longer run (killed outright)
    go."""
    folder = os.path.join(root, RUN_PREFERENCES)
    os.makedirs(folder, exist_ok=True)
    for name in os.listdir(folder):
        owner = re.fullmatch(r"run-(\d+)-.*", name)
        if owner and not os.path.exists("/proc/" + owner.group(1)):
            try:
                os.remove(os.path.join(folder, name))
            except FileNotFoundError:
                pass
    handle, path = tempfile.mkstemp(prefix="run-%d-" % os.getpid(), suffix=".xml", dir=folder)
    os.close(handle)
    return os.path.relpath(path, root)


def write_preferences(root, options, endpoints, run_file):
    """The run's preferences file: the player's preferences pointed at the
    servers (the stand-ins', the real ones named on the command line, or for
    a real server not named the shipped defaults' endpoint)."""
    defaults = read_settings(os.path.join(root, DEFAULTS))
    if defaults is None:
        fail("no shipped defaults at %s" % os.path.join(root, DEFAULTS))
    tree = read_settings(os.path.join(root, PREFERENCES)) or \
        ElementTree.ElementTree(ElementTree.Element("settings"))
    settings = tree.getroot()

    def default(group, leaf):
        element = defaults.getroot().find(group + "/" + leaf)
        return element.text or "" if element is not None else ""

    wanted = {group: {leaf: default(group, leaf) for leaf in leaves}
              for group, leaves in (("matchserver", ("ip", "port", "sslport", "hpport")),
                                    ("chatserver", ("ip", "port")),
                                    ("updateserver", ("ip", "port")))}
    # Our authority is trusted for our servers only; a CA file of the player's
    # own stays.
    ours = os.path.abspath(os.path.join(options["--state"], "ca.pem"))
    current = settings.find("matchserver/cafile")
    cafile = current.text or "" if current is not None else ""
    wanted["matchserver"]["cafile"] = "" if cafile == ours else cafile
    for group, values in endpoints.items():
        wanted[group].update(values)
    for name, group, keys in (("--server", "matchserver", ("ip", "sslport")),
                              ("--chat", "chatserver", ("ip", "port")),
                              ("--update", "updateserver", ("ip", "port"))):
        if options[name]:
            wanted[group].update(zip(keys, (options[name][0], str(options[name][1]))))
    for group, values in wanted.items():
        for leaf, value in values.items():
            set_setting(settings, group, leaf, str(value))
    set_setting(settings, None, "overridenetsettings", "true")
    write_tree(tree, os.path.join(root, run_file))
    return wanted


def keep_run_preferences(root, run_file):
    """What the client saved in the run's file goes into the player's file,
    but for the network settings, which keep the player's values (or stay
    unset); the run's file goes. Runs ending together take turns."""
    run_path = os.path.join(root, run_file)
    saved = read_settings(run_path)
    if saved is not None:
        path = os.path.join(root, PREFERENCES)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with locked(path + ".lock"):
            player = read_settings(path)
            settings = saved.getroot()
            for group, leaf in NETWORK_SETTINGS:
                own = get_setting(player.getroot(), group, leaf) if player is not None else None
                element = get_setting(settings, group, leaf)
                if own is not None:
                    set_setting(settings, group, leaf, own.text or "")
                elif element is not None:
                    parent = settings if group is None else settings.find(group)
                    parent.remove(element)
                    if group is not None and len(parent) == 0:
                        settings.remove(parent)
            write_tree(saved, path)
    if os.path.exists(run_path):
        os.remove(run_path)


# --- the run -------------------------------------------------------------------------------


def run_client(root, program, arguments):
    """Runs the client to its end. Ctrl+C, SIGTERM and SIGHUP ask it to quit
    (a second one ends it); returns its exit status."""
    client = subprocess.Popen([os.path.abspath(program), *arguments], cwd=root,
                              preexec_fn=ask_for_sigterm_at_parent_death(os.getpid()))
    asked = []

    def stop(signum, _frame):
        if client.poll() is None:
            client.send_signal(signal.SIGKILL if asked else signal.SIGTERM)
        asked.append(signum)

    for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        signal.signal(sig, stop)
    status = client.wait()
    return 128 - status if status < 0 else status


def describe(wanted, options):
    def where(group, port_key="port"):
        return "%s:%s" % (wanted[group]["ip"], wanted[group][port_key])
    local = " (local stand-in)"
    print("Game server %s%s, chat server %s%s, update server %s%s" % (
        where("matchserver", "sslport"), "" if options["--server"] else local,
        where("chatserver"), "" if options["--chat"] or options["--server"] else local,
        where("updateserver"), "" if options["--update"] or options["--server"] else local),
        flush=True)


def main(argv):
    options, client_arguments = parse_arguments(argv)
    state = os.path.abspath(options["--state"])
    options["--state"] = state
    root = options["--root"]
    servers = []
    run_file = None
    try:
        # Until the client runs, a signal ends the launcher at once (the
        # finally below stops what was started).
        for sig in (signal.SIGTERM, signal.SIGHUP):
            signal.signal(sig, lambda signum, _frame: sys.exit(128 + signum))
        os.makedirs(state, exist_ok=True)
        run = make_run_folder(state)
        endpoints = start_servers(options, state, run, servers)
        run_file = make_run_preferences(root)
        wanted = write_preferences(root, options, endpoints, run_file)
        describe(wanted, options)
        if servers:
            print("Stand-in logs in %s" % os.path.join(run, "logs"), flush=True)
        return run_client(root, options["--client"],
                          ["preferences=" + run_file.replace(os.sep, "/"), *client_arguments])
    except RuntimeError as error:
        fail(str(error))
    except KeyboardInterrupt:
        return 130
    finally:
        for server in servers:
            server.close_input()
        for server in reversed(servers):
            server.stop()
        if run_file:
            keep_run_preferences(root, run_file)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
