#!/usr/bin/python3
"""Another user's listening sockets that never accept: each in a folder of its own inside a folder of that
user's in /tmp, all named NAME, with a listen backlog of 0 and the queue filled with a connection, so that a
blocking connect to any of them waits. Run as root, it becomes USER first. Prints "READY" once all are
listening; SIGTERM removes them.

    /usr/bin/python3 tests/harness/full_queue_sockets.py USER NAME COUNT   # runs until ended
"""
import os
import pwd
import shutil
import signal
import socket
import sys
import tempfile


def full_queue_socket(path):
    listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    listener.bind(path)
    listener.listen(0)
    queued = []
    while True:
        client = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        client.setblocking(False)
        try:
            client.connect(path)
        except BlockingIOError:
            client.close()
            return [listener, *queued]
        queued.append(client)


def main():
    user, name, count = pwd.getpwnam(sys.argv[1]), sys.argv[2], int(sys.argv[3])
    os.setgroups([])
    os.setgid(user.pw_gid)
    os.setuid(user.pw_uid)
    folder = tempfile.mkdtemp(prefix="vt-other-user-")
    signal.signal(signal.SIGTERM, lambda *_: (shutil.rmtree(folder, ignore_errors=True), sys.exit(0)))
    kept = []
    for number in range(count):
        os.mkdir(os.path.join(folder, str(number)), 0o755)
        kept += full_queue_socket(os.path.join(folder, str(number), name))
    print("READY", folder, flush=True)
    while True:
        signal.pause()


main()
